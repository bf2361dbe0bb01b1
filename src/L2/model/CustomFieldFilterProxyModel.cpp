/*
 * Decides which source rows are shown and how two rows compare. filterAcceptsRow() checks the
 * status, then the forced value, then the filter text, and the first failure hides the row.
 * lessThan() looks at children, then dates, then the column's sort rule, and falls back to the
 * general value order. The status and forced value setters refresh the proxy themselves, while the
 * sort setters only record a rule, so they belong before the sort.
 */
#include "model/CustomFieldFilterProxyModel.h"

#include <QDateTime>

#include "model/ValueOrder.h"
#include "model/ValueText.h"

namespace model {

CustomFieldFilterProxyModel::CustomFieldFilterProxyModel(const QList<int>& filterColumns,
                                                         QObject* parent)
    : QSortFilterProxyModel(parent), filter_(filterColumns, &util::toString) {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this,
            &CustomFieldFilterProxyModel::rebuildColumnNames);
}

CustomFieldFilterProxyModel::~CustomFieldFilterProxyModel() = default;

void CustomFieldFilterProxyModel::setNumericalSorting(int column) {
    sortRules_.setNumerical(column);
}

void CustomFieldFilterProxyModel::setDotNumericalSorting(int column) {
    sortRules_.setDotNumerical(column);
}

void CustomFieldFilterProxyModel::setDurationSorting(int column) {
    sortRules_.setDuration(column);
}

void CustomFieldFilterProxyModel::setPositionalNumericalSorting(int column, int position) {
    sortRules_.setPositionalNumerical(column, position);
}

void CustomFieldFilterProxyModel::setStatuses(int column, const QStringList& statuses) {
    statuses_ = statuses;
    // An empty list turns the status check off, whatever column is given.
    statusColumn_ = statuses.isEmpty() ? -1 : column;
    invalidate();
}

void CustomFieldFilterProxyModel::forceExcludeNotMatchedOnColumn(int column,
                                                                 const QVariant& value) {
    // Column -1 turns this check off.
    forcedColumn_ = column;
    forcedValue_ = value;
    invalidate();
}

void CustomFieldFilterProxyModel::rebuildColumnNames() {
    filter_.rebuildColumnNames(sourceModel());
}

bool CustomFieldFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                   const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return true;
    }
    // A row without a display value in column 1 passes before the checks below, so neither the
    // statuses nor the filter text can hide it.
    if (!source->index(sourceRow, 1, sourceParent).data(Qt::DisplayRole).isValid()) {
        return true;
    }
    // A status column beyond the source's columns skips the check instead of hiding the rows.
    if (statusColumn_ != -1 && statusColumn_ < source->columnCount() && !statuses_.isEmpty() &&
        !statuses_.contains(source->index(sourceRow, statusColumn_, sourceParent).data().toString(),
                            Qt::CaseSensitive)) {
        return false;
    }
    if (forcedColumn_ != -1 &&
        source->index(sourceRow, forcedColumn_, sourceParent).data(Qt::DisplayRole) !=
            forcedValue_) {
        return false;
    }
    return filterOnColumns(sourceRow, sourceParent);
}

bool CustomFieldFilterProxyModel::filterOnColumns(int sourceRow,
                                                  const QModelIndex& sourceParent) const {
    // Only the pattern text of the base class's expression goes on; its case sensitivity and
    // syntax do not reach the evaluator.
    return filter_.accepts(filterRegExp().pattern(), sourceModel(), sourceRow, sourceParent);
}

bool CustomFieldFilterProxyModel::lessThan(const QModelIndex& left,
                                           const QModelIndex& right) const {
    const QAbstractItemModel* source = sourceModel();
    // Asked of column 0 of the row, whichever column is being sorted, since children usually hang
    // below the first column.
    const bool leftHasChildren = source && source->hasChildren(left.sibling(left.row(), 0));
    const bool rightHasChildren = source && source->hasChildren(right.sibling(right.row(), 0));
    // Rows with children are kept in their source order, before the others,
    // so that the ordering stays strict.
    if (leftHasChildren || rightHasChildren) {
        if (leftHasChildren && rightHasChildren) {
            return left.row() < right.row();
        }
        return leftHasChildren;
    }
    const QVariant lv = left.data(Qt::EditRole);
    const QVariant rv = right.data(Qt::EditRole);
    // Both values must be date-times; a mixed pair goes on to the rules below.
    if (lv.userType() == QMetaType::QDateTime && rv.userType() == QMetaType::QDateTime) {
        return lv.toDateTime() < rv.toDateTime();
    }
    bool less = false;
    // less holds an answer only when decide() returns true.
    if (sortRules_.decide(left.column(), lv, rv, &less)) {
        return less;
    }
    return orderedLess(lv, rv);
}

}  // namespace model
