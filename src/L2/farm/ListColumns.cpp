/*
 * Answers questions about a list's columns by walking one vector in header order, so a column
 * number is a position in that vector. ofList picks the shared job or worker table by type name.
 * Both field queries end in withColumnFields, which appends just what the given list lacks.
 */
#include "farm/ListColumns.h"

#include "config/Constants.h"
#include "farm/JobColumns.h"
#include "farm/WorkerColumns.h"

namespace util {

ListColumns::ListColumns(QVector<ListColumn> columns) : columns_(std::move(columns)) {}

ListColumns ListColumns::plain(const QStringList& titles) {
    QVector<ListColumn> columns;
    columns.reserve(titles.size());
    for (const QString& title : titles) {
        ListColumn column;
        column.title = title;
        // Set here because a default column is neither searched nor offered; the other defaults
        // already fit a plain column.
        column.filter = kSearched | kFilterPanel;
        columns.append(column);
    }
    return ListColumns(std::move(columns));
}

const ListColumns& ListColumns::ofList(const QString& type) {
    if (type == config::constants::modelListJob) {
        return jobColumns();
    }
    if (type == config::constants::modelListWorker) {
        return workerColumns();
    }
    // Static because a reference is returned: a local table would be gone before the caller read
    // it.
    static const ListColumns none;
    return none;
}

QStringList ListColumns::titles() const {
    QStringList out;
    out.reserve(columns_.size());
    for (const ListColumn& column : columns_) {
        out.append(column.title);
    }
    return out;
}

int ListColumns::columnOf(ColumnRole role) const {
    for (int c = 0; c < columns_.size(); ++c) {
        if (columns_.at(c).role == role) {
            return c;
        }
    }
    return -1;
}

QList<int> ListColumns::searchedColumns() const {
    QList<int> out;
    for (int c = 0; c < columns_.size(); ++c) {
        // Tests a single bit, so a column with both flags (value 3) also counts in
        // filterPanelTitles.
        if ((columns_.at(c).filter & kSearched) != 0u) {
            out.append(c);
        }
    }
    return out;
}

QStringList ListColumns::filterPanelTitles() const {
    QStringList out;
    for (const ListColumn& column : columns_) {
        if ((column.filter & kFilterPanel) != 0u) {
            out.append(column.title);
        }
    }
    return out;
}

QStringList ListColumns::dateTitles() const {
    QStringList out;
    for (const ListColumn& column : columns_) {
        if (column.date) {
            out.append(column.title);
        }
    }
    return out;
}

QStringList ListColumns::fields() const {
    return withColumnFields(QStringList());
}

QStringList ListColumns::withColumnFields(QStringList fields) const {
    for (const ListColumn& column : columns_) {
        for (const QString& field : column.fields) {
            if (!fields.contains(field, Qt::CaseSensitive)) {
                fields.append(field);
            }
        }
    }
    return fields;
}

}  // namespace util
