#include "farm/WorkerColumns.h"

#include "exception/Assert.h"
#include "type/VornWorker.h"

namespace util {

// Named inside the unnamed namespace: the job and worker tables share
// their helpers' names and may be compiled in one batch.
namespace {
namespace workerTable {

using W = type::VornWorker;
using Value = QVariant (*)(const W&);

struct Row {
    int column;
    ListColumn traits;
    Value value;
};

constexpr unsigned kBoth = kSearched | kFilterPanel;
constexpr ColumnSort kPlain = ColumnSort::kValue;
constexpr ColumnSort kFirstNumber = ColumnSort::kFirstNumber;
constexpr ColumnRole kNoRole = ColumnRole::kNone;
// No worker column holds farm times (a date field in the filter panel).
constexpr bool kNotTimes = false;
constexpr ColumnWidth kShared = ColumnWidth::kShared;
constexpr ColumnWidth kGivesWay = ColumnWidth::kGivesWay;
constexpr ColumnWidth kKept = ColumnWidth::kKept;

// One row per column, in header order. The worker list asks the farm for
// every field of its workers; the fields name what each column is made of.
const QVector<Row>& rows() {
    static const QVector<Row> table{
        {WorkerColumn::kName,
         {"Name", {"name"}, ColumnSort::kNatural, kBoth, kNotTimes, ColumnRole::kKey, kKept},
         [](const W& w) { return QVariant(w.name); }},
        {WorkerColumn::kState,
         {"State", {"state", "resources"}, kPlain, kBoth, kNotTimes, ColumnRole::kStatus, kKept},
         [](const W& w) { return QVariant(w.state); }},
        // Slots and Memory ("used/total") by their used number: as texts
        // "10/32" came before "2/16" and "512/16000" after "2048/64000".
        {WorkerColumn::kSlots,
         {"Slots", {"resources"}, kFirstNumber, kSearched, kNotTimes, kNoRole, kShared},
         [](const W& w) { return QVariant(w.slot); }},
        {WorkerColumn::kMemory,
         {"Memory", {"resources"}, kFirstNumber, kBoth, kNotTimes, kNoRole, kShared},
         [](const W& w) {
             return QVariant(QStringLiteral("%1/%2").arg(w.memoryUsed).arg(w.memory));
         }},
        {WorkerColumn::kOs,
         {"OS", {"properties"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.os); }},
        {WorkerColumn::kCluster,
         {"Cluster", {"cluster"}, kPlain, kBoth, kNotTimes, kNoRole, kShared},
         [](const W& w) { return QVariant(w.cluster); }},
        {WorkerColumn::kGroups,
         {"Groups", {"groups"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.groups); }},
        {WorkerColumn::kVersion,
         {"Version", {"properties"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.version); }},
        {WorkerColumn::kRunningJobs,
         // The worker's instances, made from the ones the farm sends with it.
         {"Running Jobs", {"subjobs"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.runningJobs); }},
        {WorkerColumn::kAddress,
         {"Address", {"address"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.address); }},
        {WorkerColumn::kMacAddress,
         {"MAC Address", {"mac_address"}, kPlain, kBoth, kNotTimes, kNoRole, kGivesWay},
         [](const W& w) { return QVariant(w.macAddress); }},
    };
    return table;
}

ListColumns makeColumns() {
    QVector<ListColumn> columns;
    const QVector<Row>& table = rows();
    columns.reserve(table.size());
    for (int c = 0; c < table.size(); ++c) {
        VN_ASSERT(table.at(c).column == c, QStringLiteral("Worker column %1 is declared at row %2")
                                               .arg(table.at(c).column)
                                               .arg(c));
        columns.append(table.at(c).traits);
    }
    VN_ASSERT(columns.size() == WorkerColumn::kCount, QStringLiteral("Worker columns missing"));
    return ListColumns(std::move(columns));
}

}  // namespace workerTable
}  // namespace

const ListColumns& workerColumns() {
    static const ListColumns columns = workerTable::makeColumns();
    return columns;
}

QVariant workerColumnValue(int column, const type::VornWorker& worker) {
    const QVector<workerTable::Row>& table = workerTable::rows();
    if (column < 0 || column >= table.size()) {
        return QVariant();
    }
    return table.at(column).value(worker);
}

}  // namespace util
