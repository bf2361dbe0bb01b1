/*
 * Fits one source row to the filter evaluator. accepts() hands over two callbacks, one for a
 * cell's value and one for the parent row's text, and the evaluator reads the row through them.
 * Column terms depend on the names that rebuildColumnNames() collected before.
 */
#include "model/ColumnFilter.h"

#include <QAbstractItemModel>

namespace model {

ColumnFilter::ColumnFilter(const QList<int>& columns, filter::FilterEvaluator::TextFunction textOf)
    : columns_(columns), textOf_(textOf), evaluator_(textOf) {}

void ColumnFilter::rebuildColumnNames(const QAbstractItemModel* source) {
    if (!source) {
        return;
    }
    for (int column : columns_) {
        // Of two filter columns with the same lower-cased title, the later one in columns_ keeps
        // the name.
        columnNames_.insert(
            source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toLower(),
            column);
    }
}

bool ColumnFilter::accepts(const QString& pattern, const QAbstractItemModel* source, int sourceRow,
                           const QModelIndex& sourceParent) const {
    if (!source) {
        return true;
    }
    return evaluator_.accepts(
        pattern, columns_, columnNames_,
        [&](int column, bool) {
            return source->index(sourceRow, column, sourceParent).data(Qt::EditRole);
        },
        [&](QString* text) {
            // A top-level row has no parent text: false is returned and *text stays untouched.
            const QModelIndex parent = source->index(sourceRow, 0, sourceParent).parent();
            if (!parent.isValid()) {
                return false;
            }
            *text = textOf_(parent.data(Qt::EditRole));
            return true;
        });
}

}  // namespace model
