#pragma once

#include <QList>
#include <QSortFilterProxyModel>

#include "model/ColumnFilter.h"
#include "model/NumericSortRules.h"

namespace model {

// A sort and filter proxy by the filter-text language alone: no status or
// forced-column rules. Built without filter columns, it searches every
// column of the first source model it gets. GUI thread only.
class VornItemSortFilterProxyModel : public QSortFilterProxyModel {
public:
    explicit VornItemSortFilterProxyModel(QObject* parent = nullptr);
    VornItemSortFilterProxyModel(const QList<int>& filterColumns, QObject* parent = nullptr);
    ~VornItemSortFilterProxyModel() override;

    void setSourceModel(QAbstractItemModel* model) override;
    void setNumericalSorting(int column);
    void setDotNumericalSorting(int column);
    void setPositionalNumericalSorting(int column, int position);
    void rebuildColumnNames();
    bool filterOnColumns(int sourceRow, const QModelIndex& sourceParent) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void setup();

    NumericSortRules sortRules_;
    ColumnFilter filter_;
};

}  // namespace model
