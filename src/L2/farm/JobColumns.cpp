#include "farm/JobColumns.h"

#include <cmath>

#include "exception/Assert.h"
#include "type/VornJob.h"

namespace util {

// Named inside the unnamed namespace: the job and worker tables share
// their helpers' names and may be compiled in one batch.
namespace {
namespace jobTable {

using J = type::VornJob;
using Value = QVariant (*)(const J&);

struct Row {
    int column;
    ListColumn traits;
    Value value;
};

// "100%" when nothing is tallied, else the whole part of the share of
// complete work items in the job's `todo` count (the farm's field).
QVariant progressText(const J& job) {
    if (job.todoTally.total <= 0) {
        return QStringLiteral("100%");
    }
    // In whole numbers: 29 of 100 in floating point is 28.999... per cent.
    const qint64 share =
        job.todo != 0 ? static_cast<qint64>(job.todoTally.complete) * 100 / job.todo : 0;
    return QStringLiteral("%1%").arg(share);
}

constexpr unsigned kBoth = kSearched | kFilterPanel;
constexpr ColumnSort kPlain = ColumnSort::kValue;
constexpr ColumnSort kFirstNumber = ColumnSort::kFirstNumber;
constexpr ColumnSort kDuration = ColumnSort::kDuration;
constexpr ColumnRole kNoRole = ColumnRole::kNone;
// Whether the cells are farm times (a date field in the filter panel).
constexpr bool kFarmTimes = true;
constexpr bool kNotTimes = false;
constexpr ColumnWidth kShared = ColumnWidth::kShared;
constexpr ColumnWidth kGivesWay = ColumnWidth::kGivesWay;
constexpr ColumnWidth kKept = ColumnWidth::kKept;

// One row per column, in header order. ETA is filled in by the list (from
// the tally and the average time), Average by the list from the average
// time the job's properties pane measures; their rows give the value a row
// starts with.
const QVector<Row>& rows() {
    static const QVector<Row> table{
        {JobColumn::kId,
         {"ID", {"id"}, kPlain, kBoth, kNotTimes, ColumnRole::kKey, kShared},
         [](const J& j) { return QVariant(j.id); }},
        {JobColumn::kProgress,
         {"Progress", {"todo", "todotally"}, kFirstNumber, kSearched, kNotTimes, kNoRole, kShared},
         progressText},
        {JobColumn::kStatus,
         {"Status", {"status"}, kPlain, kBoth, kNotTimes, ColumnRole::kStatus, kKept},
         [](const J& j) { return QVariant(j.status); }},
        {JobColumn::kName,
         {"Name", {"name"}, kPlain, kBoth, kNotTimes, kNoRole, kKept},
         [](const J& j) { return QVariant(j.name); }},
        {JobColumn::kPriority,
         {"Priority", {"priority"}, kPlain, kBoth, kNotTimes, kNoRole, kShared},
         [](const J& j) { return QVariant(j.priority); }},
        {JobColumn::kUser,
         {"User", {"username"}, kPlain, kBoth, kNotTimes, ColumnRole::kOwner, kShared},
         [](const J& j) { return QVariant(j.user); }},
        {JobColumn::kEta,
         {"ETA", {"eta", "todotally"}, kDuration, kNotFiltered, kNotTimes, kNoRole, kShared},
         [](const J& j) { return j.eta; }},
        {JobColumn::kSubmitted,
         {"Submitted", {"timesubmit"}, kPlain, kFilterPanel, kFarmTimes, kNoRole, kGivesWay},
         [](const J& j) { return QVariant(j.timeSubmit); }},
        {JobColumn::kStarted,
         {"Started", {"timestart"}, kPlain, kFilterPanel, kFarmTimes, kNoRole, kGivesWay},
         [](const J& j) { return j.timeStart; }},
        {JobColumn::kAverage,
         {"Average", {}, kDuration, kFilterPanel, kNotTimes, kNoRole, kShared},
         [](const J&) { return QVariant(QStringLiteral("--")); }},
        {JobColumn::kComplete,
         {"Complete", {"timecomplete"}, kPlain, kFilterPanel, kFarmTimes, kNoRole, kGivesWay},
         [](const J& j) { return j.timeComplete; }},
        {JobColumn::kSlots,
         {"Slots", {"todotally", "cpus"}, kPlain, kNotFiltered, kNotTimes, kNoRole, kShared},
         [](const J& j) {
             return QVariant(QStringLiteral("%1/%2").arg(j.todoTally.running).arg(j.cpus));
         }},
    };
    return table;
}

ListColumns makeColumns() {
    QVector<ListColumn> columns;
    const QVector<Row>& table = rows();
    columns.reserve(table.size());
    for (int c = 0; c < table.size(); ++c) {
        VN_ASSERT(
            table.at(c).column == c,
            QStringLiteral("Job column %1 is declared at row %2").arg(table.at(c).column).arg(c));
        columns.append(table.at(c).traits);
    }
    VN_ASSERT(columns.size() == JobColumn::kCount, QStringLiteral("Job columns missing"));
    return ListColumns(std::move(columns));
}

}  // namespace jobTable
}  // namespace

const ListColumns& jobColumns() {
    static const ListColumns columns = jobTable::makeColumns();
    return columns;
}

QVariant jobColumnValue(int column, const type::VornJob& job) {
    const QVector<jobTable::Row>& table = jobTable::rows();
    if (column < 0 || column >= table.size()) {
        return QVariant();
    }
    return table.at(column).value(job);
}

const QStringList& jobListFields() {
    static const QStringList fields = jobColumns().withColumnFields({
        "id",           "pid",          "pgrp",         "cluster",      "priority",
        "status",       "username",     "name",         "label",        "flags",
        "cpus",         "max_cpus",     "todo",         "data",         "restrictions",
        "requirements", "reservations", "hosts",        "omithosts",    "groups",
        "omitgroups",   "env",          "prototype",    "path",         "reason",
        "cpustally",    "todotally",    "lastupdate",   "timesubmit",   "timestart",
        "timecomplete", "eta",          "prod_show",    "prod_shot",    "prod_seq",
        "prod_client",  "prod_dept",    "prod_custom1", "prod_custom2", "prod_custom3",
        "prod_custom4", "prod_custom5",
    });
    return fields;
}

}  // namespace util
