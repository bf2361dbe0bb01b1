/*
 * Lets a job row through when its status passes the mask and its fields pass filterOnColumns().
 * storeStatus() changes the mask and then invalidates the filter, which makes the proxy test its
 * rows with filterAcceptsRow() again.
 */
#include "model/JobFieldFilterProxyModel.h"

namespace model {

JobFieldFilterProxyModel::JobFieldFilterProxyModel(const QList<int>& filterColumns, QObject* parent)
    : CustomFieldFilterProxyModel(filterColumns, parent) {}

JobFieldFilterProxyModel::~JobFieldFilterProxyModel() = default;

void JobFieldFilterProxyModel::storeStatus(const QString& text, const bool& on) {
    mask_.store(text, on);
    invalidateFilter();
}

bool JobFieldFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    // Without a source model there is no status to read, so nothing is held back.
    if (!source) {
        return true;
    }
    const QString text =
        source->index(sourceRow, column_, sourceParent).data(Qt::DisplayRole).toString();
    // An empty mask restricts nothing, also for status texts the mask does not know.
    return (mask_.bitmask().none() || mask_.isSet(text)) &&
           filterOnColumns(sourceRow, sourceParent);
}

}  // namespace model
