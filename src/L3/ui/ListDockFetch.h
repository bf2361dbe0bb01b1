#pragma once
// What makes a list dock a job list or a worker list: the full fetches,
// the row colours and the job list's computed ETA and Average columns. The
// columns themselves are the lists' tables (farm/JobColumns.h,
// farm/WorkerColumns.h).

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ui/widget/lists/CustomModelViewDock.h"

class VnQuery;

namespace ui {
namespace listdock {

using Rows = widget::CustomModelViewDock::Rows;
using ColorMap = std::function<QMap<QString, QColor>()>;

/// The seven comparators a job column filter may use.
const QStringList& jobFilterComparators();

/// The job list's query: the list's fields (util::jobListFields) but those
/// excluded, and the filters (GUI thread: reads UI_EXCLUDE_JOB_COLUMNS,
/// UI_JOB_COLUMN_FILTERS and the global limits). Bad filter rows are logged
/// and left out.
VnQuery jobQuery();
/// Runs the query (cached for 10 s) and makes one row per job, keyed by id.
/// Throws std::runtime_error with the farm's reason when the farm did not
/// answer (the dock's reload then tells the user).
Rows fetchJobs(const VnQuery& query);
/// Every worker (uncached), one row per name (a later record wins); throws
/// like fetchJobs.
Rows fetchWorkers();

/// The dock's fetch functions: the synchronous one and the one whose
/// settings are read on the GUI thread and whose farm call runs on the pool.
widget::CustomModelViewDock::FetchFunction jobFetchFunction();
widget::CustomModelViewDock::BackgroundFetch jobBackgroundFetch();
/// The first rows of the job list's query (its fields and filters, a few
/// hundred rows), for the first load to show while the whole list comes.
widget::CustomModelViewDock::BackgroundFetch jobFirstPageFetch();
widget::CustomModelViewDock::FetchFunction workerFetchFunction();

/// The row colour from the status colours of the list's status column.
widget::CustomModelViewDock::BackgroundFunction jobBackgroundFunction(ColorMap colors);
widget::CustomModelViewDock::BackgroundFunction workerBackgroundFunction(ColorMap colors);

/// The ETA and Average column functions (util::JobColumn::kEta, kAverage).
widget::CustomModelViewDock::ColumnFunction etaColumnFunction();
widget::CustomModelViewDock::ColumnFunction averageColumnFunction();

/// Distinct texts in order of first appearance (case-sensitive).
void appendDistinct(QStringList& list, const QString& text);

}  // namespace listdock
}  // namespace ui
