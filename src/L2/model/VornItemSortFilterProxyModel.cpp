/*
 * Filters and sorts the rows of a source model. Each row test hands the pattern of filterRegExp to
 * filter_, and each comparison asks sortRules_ first and falls back to orderedLess. The column
 * names filter_ holds are rebuilt whenever the source model changes.
 */
#include "model/VornItemSortFilterProxyModel.h"

#include "model/ValueOrder.h"
#include "model/ValueText.h"

namespace model {

VornItemSortFilterProxyModel::VornItemSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent), filter_(QList<int>(), &util::plainText) {
    setup();
}

VornItemSortFilterProxyModel::VornItemSortFilterProxyModel(const QList<int>& filterColumns,
                                                           QObject* parent)
    : QSortFilterProxyModel(parent), filter_(filterColumns, &util::plainText) {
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
    // The base call has already emitted sourceModelChanged, so the names were rebuilt while
    // filter_ still had no columns; they are rebuilt again once the columns are set. The columns
    // taken from the first model stay for later ones, while a model without columns leaves the
    // list empty and the next model fills it.
    if (model && filter_.columns().isEmpty()) {
        QList<int> columns;
        for (int column = 0; column < model->columnCount(QModelIndex()); ++column) {
            columns.append(column);
        }
        filter_.setColumns(columns);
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
    filter_.rebuildColumnNames(sourceModel());
}

bool VornItemSortFilterProxyModel::filterAcceptsRow(int sourceRow,
                                                    const QModelIndex& sourceParent) const {
    return filterOnColumns(sourceRow, sourceParent);
}

bool VornItemSortFilterProxyModel::filterOnColumns(int sourceRow,
                                                   const QModelIndex& sourceParent) const {
    // Only the pattern's text is passed on, so filter_ interprets it and QRegExp does no matching
    // here.
    return filter_.accepts(filterRegExp().pattern(), sourceModel(), sourceRow, sourceParent);
}

bool VornItemSortFilterProxyModel::lessThan(const QModelIndex& left,
                                            const QModelIndex& right) const {
    // EditRole is read whatever sortRole is set to.
    const QVariant lv = left.data(Qt::EditRole);
    const QVariant rv = right.data(Qt::EditRole);
    bool less = false;
    // A true result means a rule for this column settled the pair and less holds the answer;
    // otherwise the general value order decides.
    if (sortRules_.decide(left.column(), lv, rv, &less)) {
        return less;
    }
    return orderedLess(lv, rv);
}

}  // namespace model
