#pragma once

// The description of a list's columns that the list's views read: the
// titles of the headers, the farm fields each column is made of, how its
// cells sort, whether the filter box searches it, whether the filter panel
// offers it, whether it holds dates and how soon it gives up width when the
// columns do not fit the list. Each list (jobs, workers) declares
// its columns once, in one table (JobColumns, WorkerColumns); the query's
// fields, the headers, the rows, the sort rules and the filter panel come
// from that table, so a column is added by adding its row.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace util {

/// How a column's cells sort beyond the plain value order.
enum class ColumnSort {
    kValue,        ///< by the cell's value (numbers as numbers, texts as texts)
    kFirstNumber,  ///< by the first number in the text ("45%" by 45)
    kNatural,      ///< texts as people read them ("render9" before "render10")
    kNumber,       ///< texts of numbers by value ("10" after "9")
    kDotted,       ///< dotted numbers by value ("7.10" after "7.5")
    kDuration,     ///< lengths of time by how long ("45s" before "01:30")
};

/// What the list's filters do with a column (bits of ListColumn::filter).
enum ColumnFilter : unsigned {
    kNotFiltered = 0,
    kSearched = 1u << 0,     ///< the filter box's text is looked for in it
    kFilterPanel = 1u << 1,  ///< the filter panel offers a field for it
};

/// What a column means to code that needs one column of a list.
enum class ColumnRole {
    kNone,
    kKey,     ///< the row's key (the record's id or name)
    kStatus,  ///< the status the status buttons and the row colour read
    kOwner,   ///< the user name "only my jobs" matches
    kJob,     ///< the id of the job a frame or instance row belongs to
};

/// How soon a column gives up its width when a list's columns do not fit
/// it (UnsizedColumns): dates, addresses and long secondary texts first,
/// what a user looks for a row by (its name, its status) last.
enum class ColumnWidth {
    kShared,    ///< cut with the other columns
    kGivesWay,  ///< cut first, below its title before a kept column is cut
    kKept,      ///< cut last, and not below a readable width before the others
};

struct ListColumn {
    QString title;
    /// The farm fields the value is made of (none for a computed column).
    QStringList fields;
    ColumnSort sort = ColumnSort::kValue;
    unsigned filter = kNotFiltered;
    /// The cells are farm times (a date field in the filter panel).
    bool date = false;
    ColumnRole role = ColumnRole::kNone;
    ColumnWidth width = ColumnWidth::kShared;
};

/// The columns of one list, in header order.
class ListColumns {
public:
    ListColumns() = default;
    explicit ListColumns(QVector<ListColumn> columns);
    /// Columns of these titles and nothing else: plain sort, searched and
    /// offered, no dates, no roles.
    static ListColumns plain(const QStringList& titles);
    /// The table of the list type ("job", "worker"); an empty table for any
    /// other type.
    static const ListColumns& ofList(const QString& type);

    int count() const { return columns_.size(); }
    bool isEmpty() const { return columns_.isEmpty(); }
    const ListColumn& at(int column) const { return columns_.at(column); }
    const QVector<ListColumn>& columns() const { return columns_; }

    QStringList titles() const;
    /// The first column of the role, or -1.
    int columnOf(ColumnRole role) const;
    /// The columns the filter box searches, in order.
    QList<int> searchedColumns() const;
    /// The titles the filter panel offers, in order.
    QStringList filterPanelTitles() const;
    /// The titles of the date columns, in order.
    QStringList dateTitles() const;
    /// Every column's farm fields, each once, in column order.
    QStringList fields() const;
    /// The fields followed by every column field they lack, in column
    /// order: a query made of them asks for every column's value.
    QStringList withColumnFields(QStringList fields) const;

private:
    QVector<ListColumn> columns_;
};

}  // namespace util
