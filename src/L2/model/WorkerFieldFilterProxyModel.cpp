/*
 * Narrows the inherited column filter by worker state: storeState changes the mask and refilters,
 * and a row passes only if both the mask and the text filter accept it.
 */
#include "model/WorkerFieldFilterProxyModel.h"

namespace model {

WorkerFieldFilterProxyModel::WorkerFieldFilterProxyModel(const QList<int>& filterColumns,
                                                         QObject* parent)
    : CustomFieldFilterProxyModel(filterColumns, parent) {}

WorkerFieldFilterProxyModel::~WorkerFieldFilterProxyModel() = default;

void WorkerFieldFilterProxyModel::storeState(const QString& text, const bool& on) {
    mask_.store(text, on);
    // Without this, rows already filtered would keep their old result until something else
    // refilters them.
    invalidateFilter();
}

bool WorkerFieldFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                   const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return true;
    }
    const QString text =
        source->index(sourceRow, column_, sourceParent).data(Qt::DisplayRole).toString();
    // The mask is asked first, so the text filter runs only for rows whose state passes.
    return mask_.isSet(text) && filterOnColumns(sourceRow, sourceParent);
}

}  // namespace model
