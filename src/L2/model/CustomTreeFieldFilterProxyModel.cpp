#include "model/CustomTreeFieldFilterProxyModel.h"

#include <QDateTime>

#include "exception/Assert.h"
#include "model/ValueOrder.h"
#include "model/ValueText.h"
#include "model/VornItemCustomTreeProxyModel.h"
#include "type/VornItem.h"

namespace model {

CustomTreeFieldFilterProxyModel::CustomTreeFieldFilterProxyModel(const QList<int>& filterColumns,
                                                                 QObject* parent)
    : QSortFilterProxyModel(parent), filterColumns_(filterColumns), evaluator_(&util::toString) {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this,
            &CustomTreeFieldFilterProxyModel::rebuildColumnNames);
}

CustomTreeFieldFilterProxyModel::~CustomTreeFieldFilterProxyModel() = default;

void CustomTreeFieldFilterProxyModel::setSourceModel(QAbstractItemModel* model) {
    auto* grouping = qobject_cast<VornItemCustomTreeProxyModel*>(model);
    // Checked before anything changes, so a refused model leaves the proxy as it was.
    VN_ASSERT(grouping, QStringLiteral("Invalid Tree Proxy"));
    grouping_ = grouping;
    QSortFilterProxyModel::setSourceModel(model);
}

void CustomTreeFieldFilterProxyModel::rebuildColumnNames() {
    QAbstractItemModel* source = sourceModel();
    if (!source) {
        return;
    }
    const int columns = source->columnCount(QModelIndex());
    for (int column = 0; column < columns; ++column) {
        columnNames_.insert(
            source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toLower(),
            column);
    }
}

void CustomTreeFieldFilterProxyModel::setStatuses(int column, const QStringList& statuses) {
    statuses_ = statuses;
    statusColumn_ = statuses.isEmpty() ? -1 : column;
    invalidate();
}

void CustomTreeFieldFilterProxyModel::forceExcludeNotMatchedOnColumn(int column,
                                                                     const QVariant& value) {
    forcedColumn_ = column;
    forcedValue_ = value;
    invalidate();
}

void CustomTreeFieldFilterProxyModel::setNumericalSorting(int column) {
    sortRules_.setNumerical(column);
}

void CustomTreeFieldFilterProxyModel::setDotNumericalSorting(int column) {
    sortRules_.setDotNumerical(column);
}

void CustomTreeFieldFilterProxyModel::setPositionalNumericalSorting(int column, int position) {
    sortRules_.setPositionalNumerical(column, position);
}

void CustomTreeFieldFilterProxyModel::setFilterRegExp(const QString& pattern) {
    setFilterRegExp(QRegExp(pattern, filterCaseSensitivity(), QRegExp::RegExp));
}

void CustomTreeFieldFilterProxyModel::setFilterRegExp(const QRegExp& expression) {
    if (expression.pattern() == filterRegExp().pattern()) {
        return;
    }
    keepShown_ = true;
    QSortFilterProxyModel::setFilterRegExp(expression);
    keepShown_ = false;
    invalidate();
}

bool CustomTreeFieldFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                       const QModelIndex& sourceParent) const {
    if (!grouping_) {
        return true;
    }
    if (keepShown_) {
        return mapFromSource(grouping_->index(sourceRow, 0, sourceParent)).isValid();
    }
    const std::shared_ptr<type::VornItem> node = grouping_->nodeAt(sourceRow, sourceParent);
    if (!node) {
        return true;
    }
    // Level rows have no second value: they always stay.
    if (!node->data(1).isValid()) {
        return true;
    }
    if (statusColumn_ != -1 && statusColumn_ < grouping_->columnCount() && !statuses_.isEmpty() &&
        !statuses_.contains(node->data(statusColumn_).toString(), Qt::CaseSensitive)) {
        return false;
    }
    if (forcedColumn_ != -1 && node->data(forcedColumn_) != forcedValue_) {
        return false;
    }
    return filterOnColumns(sourceRow, sourceParent);
}

bool CustomTreeFieldFilterProxyModel::filterOnColumns(int sourceRow,
                                                      const QModelIndex& sourceParent) const {
    if (!grouping_) {
        return true;
    }
    const std::shared_ptr<type::VornItem> node = grouping_->nodeAt(sourceRow, sourceParent);
    if (!node) {
        return false;
    }
    const type::VornItem* row = node.get();
    return evaluator_.accepts(
        filterRegExp().pattern(), filterColumns_, columnNames_,
        [row](int column, bool) { return row->data(column); },
        [&sourceParent](QString* text) {
            if (!sourceParent.isValid()) {
                return false;
            }
            const auto* above = static_cast<const type::VornItem*>(sourceParent.internalPointer());
            *text = above ? util::toString(above->data(0)) : QString();
            return above != nullptr;
        });
}

bool CustomTreeFieldFilterProxyModel::lessThan(const QModelIndex& left,
                                               const QModelIndex& right) const {
    const auto* l = static_cast<const type::VornItem*>(left.internalPointer());
    const auto* r = static_cast<const type::VornItem*>(right.internalPointer());
    if (!l || !r) {
        return left.row() < right.row();
    }
    // Level rows are never ordered by value: they keep the order of their
    // grouping level whichever way the view sorts, and stand before item
    // rows of the same parent.
    if (l->isLevel() || r->isLevel()) {
        const bool descending = sortOrder() == Qt::DescendingOrder;
        if (l->isLevel() && r->isLevel()) {
            return descending ? left.row() > right.row() : left.row() < right.row();
        }
        return descending ? r->isLevel() : l->isLevel();
    }
    const QVariant lv = l->data(left.column());
    const QVariant rv = r->data(right.column());
    if (lv.userType() == QMetaType::Int && rv.userType() == QMetaType::Int &&
        !sortRules_.hasRuleFor(left.column())) {
        return lv.toInt() < rv.toInt();
    }
    if (lv.userType() == QMetaType::QDateTime && rv.userType() == QMetaType::QDateTime) {
        return lv.toDateTime() < rv.toDateTime();
    }
    bool less = false;
    if (sortRules_.decide(left.column(), lv, rv, &less)) {
        return less;
    }
    return orderedLess(lv, rv);
}

}  // namespace model
