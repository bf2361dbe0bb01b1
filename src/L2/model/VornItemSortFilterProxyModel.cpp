#include "model/VornItemSortFilterProxyModel.h"

#include "model/ValueOrder.h"
#include "model/ValueText.h"

namespace model {

VornItemSortFilterProxyModel::VornItemSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent), evaluator_(&util::plainText) {
    setup();
}

VornItemSortFilterProxyModel::VornItemSortFilterProxyModel(const QList<int>& filterColumns,
                                                           QObject* parent)
    : QSortFilterProxyModel(parent), filterColumns_(filterColumns), evaluator_(&util::plainText) {
    setup();
}

VornItemSortFilterProxyModel::~VornItemSortFilterProxyModel() = default;

void VornItemSortFilterProxyModel::setup() {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this,
            &VornItemSortFilterProxyModel::rebuildColumnNames);
}

void VornItemSortFilterProxyModel::setSourceModel(QAbstractItemModel* model) {
    QSortFilterProxyModel::setSourceModel(model);
    if (model && filterColumns_.isEmpty()) {
        for (int column = 0; column < model->columnCount(QModelIndex()); ++column) {
            filterColumns_.append(column);
        }
        rebuildColumnNames();
    }
}

void VornItemSortFilterProxyModel::setNumericalSorting(int column) {
    sortRules_.setNumerical(column);
}

void VornItemSortFilterProxyModel::setDotNumericalSorting(int column) {
    sortRules_.setDotNumerical(column);
}

void VornItemSortFilterProxyModel::setPositionalNumericalSorting(int column, int position) {
    sortRules_.setPositionalNumerical(column, position);
}

void VornItemSortFilterProxyModel::rebuildColumnNames() {
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return;
    }
    for (int column : filterColumns_) {
        columnNames_.insert(
            source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toLower(),
            column);
    }
}

bool VornItemSortFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                    const QModelIndex& sourceParent) const {
    return filterOnColumns(sourceRow, sourceParent);
}

bool VornItemSortFilterProxyModel::filterOnColumns(int sourceRow,
                                                   const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return true;
    }
    return evaluator_.accepts(
        filterRegExp().pattern(), filterColumns_, columnNames_,
        [&](int column, bool) {
            return source->index(sourceRow, column, sourceParent).data(Qt::EditRole);
        },
        [&](QString* text) {
            const QModelIndex parent = source->index(sourceRow, 0, sourceParent).parent();
            if (!parent.isValid()) {
                return false;
            }
            *text = parent.data(Qt::EditRole).toString();
            return true;
        });
}

bool VornItemSortFilterProxyModel::lessThan(const QModelIndex& left,
                                            const QModelIndex& right) const {
    const QVariant lv = left.data(Qt::EditRole);
    const QVariant rv = right.data(Qt::EditRole);
    bool less = false;
    if (sortRules_.decide(left.column(), lv, rv, &less)) {
        return less;
    }
    return orderedLess(lv, rv);
}

}  // namespace model
