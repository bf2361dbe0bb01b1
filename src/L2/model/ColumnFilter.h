#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>

#include "model/FilterEvaluator.h"

class QAbstractItemModel;

namespace model {

// The filter text of a flat sort and filter proxy, over chosen columns of
// its source model: a term without operator searches those columns, and a
// column term names one of them by its lower-cased header title. Cells and
// the parent row's first cell are read with the edit role and turned into
// text by the function given. GUI thread only.
class ColumnFilter {
public:
    ColumnFilter(const QList<int>& columns, filter::FilterEvaluator::TextFunction textOf);

    // The columns a term without operator searches, in this order.
    const QList<int>& columns() const { return columns_; }
    void setColumns(const QList<int>& columns) { columns_ = columns; }

    // Maps the source's header title of each filter column (display role,
    // lower-cased) to the column. Entries are added or replaced, never
    // dropped: names of an earlier source stay.
    void rebuildColumnNames(const QAbstractItemModel* source);

    // Whether the filter text accepts the source row; every row passes
    // without a source.
    bool accepts(const QString& pattern, const QAbstractItemModel* source, int sourceRow,
                 const QModelIndex& sourceParent) const;

private:
    QMap<QString, int> columnNames_;
    QList<int> columns_;
    filter::FilterEvaluator::TextFunction textOf_;
    mutable filter::FilterEvaluator evaluator_;
};

}  // namespace model
