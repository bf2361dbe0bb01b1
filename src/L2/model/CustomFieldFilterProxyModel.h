#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariant>

#include "model/ColumnFilter.h"
#include "model/NumericSortRules.h"

namespace model {

// The sort and filter model between a flat list (frames, instances, running
// instances, the job and worker searches) and its view: rows pass the filter
// text (free text searches the filter columns given at construction), an
// optional list of accepted statuses and an optional forced column value;
// sorting knows numbers, dotted numbers and numbers inside texts per column.
// GUI thread only.
class CustomFieldFilterProxyModel : public QSortFilterProxyModel {
public:
    explicit CustomFieldFilterProxyModel(const QList<int>& filterColumns,
                                         QObject* parent = nullptr);
    ~CustomFieldFilterProxyModel() override;

    void setNumericalSorting(int column);
    void setDotNumericalSorting(int column);
    void setPositionalNumericalSorting(int column, int position);
    // Lengths of time ("45s", "01:30") by how long they are.
    void setDurationSorting(int column);
    void setStatuses(int column, const QStringList& statuses);
    void forceExcludeNotMatchedOnColumn(int column, const QVariant& value);
    void rebuildColumnNames();
    bool filterOnColumns(int sourceRow, const QModelIndex& sourceParent) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    const QList<int>& filterColumns() const { return filter_.columns(); }

private:
    NumericSortRules sortRules_;
    ColumnFilter filter_;
    QVariant forcedValue_;
    QStringList statuses_;
    int statusColumn_ = -1;
    int forcedColumn_ = -1;
};

}  // namespace model
