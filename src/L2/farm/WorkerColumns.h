#pragma once

// The worker list's columns, declared once: each row of the table in
// WorkerColumns.cpp gives a column's title, the farm fields it is made of,
// its value in a worker's row, its sort rule and its filters. The headers,
// the rows, the sort rules and the filter panel of every worker list read it.

#include <QVariant>

#include "farm/ListColumns.h"

namespace type {
class VornWorker;
}

namespace util {

/// The worker list's columns by name, in header order (the saved header
/// states and column settings of the users keep these numbers).
struct WorkerColumn {
    enum : int {
        kName,
        kState,
        kSlots,
        kMemory,
        kOs,
        kCluster,
        kGroups,
        kVersion,
        kRunningJobs,
        kAddress,
        kMacAddress,
        kCount
    };
};

/// The table: "Name", "State", "Slots", "Memory", "OS", "Cluster", "Groups",
/// "Version", "Running Jobs", "Address", "MAC Address".
const ListColumns& workerColumns();
/// The value of the column in the worker's row (invalid for no such column).
QVariant workerColumnValue(int column, const type::VornWorker& worker);

}  // namespace util
