#pragma once

// The job list's columns, declared once: each row of the table in
// JobColumns.cpp gives a column's title, the farm fields it is made of, its
// value in a job's row, its sort rule, its filters and whether it holds
// dates. The headers, the rows, the query's fields, the sort rules and the
// filter panel of every job list read it.

#include <QStringList>
#include <QVariant>

#include "farm/ListColumns.h"

namespace type {
class VornJob;
}

namespace util {

/// The job list's columns by name, in header order (the saved header
/// states and column settings of the users keep these numbers).
struct JobColumn {
    enum : int {
        kId,
        kProgress,
        kStatus,
        kName,
        kPriority,
        kUser,
        kEta,
        kSubmitted,
        kStarted,
        kAverage,
        kComplete,
        kSlots,
        kCount
    };
};

/// The table: "ID", "Progress", "Status", "Name", "Priority", "User", "ETA",
/// "Submitted", "Started", "Average", "Complete", "Slots".
const ListColumns& jobColumns();
/// The value of the column in the job's row (invalid for no such column).
QVariant jobColumnValue(int column, const type::VornJob& job);
/// The fields of the job list's query: the 42 fields of the record that the
/// list, its grouping levels and its menus read, then any column field
/// they lack.
const QStringList& jobListFields();

}  // namespace util
