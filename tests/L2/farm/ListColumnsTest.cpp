// The job and worker lists' column tables: the titles and numbers the users'
// saved header states and column settings keep, the roles, filters, sort
// rules and dates of each column, and the rows and query fields made from
// the tables.
#include <gtest/gtest.h>

#include "farm/JobColumns.h"
#include "farm/ListRows.h"
#include "farm/WorkerColumns.h"
#include "model/FrameModel.h"
#include "model/InstanceModel.h"
#include "type/VornJob.h"
#include "type/VornWorker.h"

namespace {

using util::ColumnRole;
using util::ColumnSort;
using util::JobColumn;
using util::ListColumns;
using util::WorkerColumn;

// Walks the table in column order, so the result can be compared with a literal list. The match on
// the sort kind is exact, and a kind that no column uses gives an empty list.
QStringList titlesWhere(const ListColumns& columns, ColumnSort sort) {
    QStringList out;
    for (const util::ListColumn& column : columns.columns()) {
        if (column.sort == sort) {
            out << column.title;
        }
    }
    return out;
}

// Keeps the order of the numbers given, not that of the table. Every number must be a real column,
// because it goes to at() unchecked; a -1 from columnOf() must not be passed in.
QStringList titlesOf(const ListColumns& columns, const QList<int>& numbers) {
    QStringList out;
    for (int c : numbers) {
        out << columns.at(c).title;
    }
    return out;
}

// The expected titles and numbers are written out here instead of being read back from the table,
// so inserting, moving or renaming a column fails the test even when table and constants change
// together.
TEST(ListColumns, TheJobTableKeepsItsTitlesNumbersAndKinds) {
    const ListColumns& columns = util::jobColumns();
    EXPECT_EQ(columns.titles(),
              (QStringList{"ID", "Progress", "Status", "Name", "Priority", "User", "ETA",
                           "Submitted", "Started", "Average", "Complete", "Slots"}));
    // kCount has to stay one past the last column, 12 for the titles above. An assert is used so
    // that the lookups by number below do not run against a table of another size.
    ASSERT_EQ(columns.count(), JobColumn::kCount);
    // The names code uses stand for the columns of those titles.
    const QList<QPair<int, QString>> named{{JobColumn::kId, "ID"},
                                           {JobColumn::kProgress, "Progress"},
                                           {JobColumn::kStatus, "Status"},
                                           {JobColumn::kName, "Name"},
                                           {JobColumn::kPriority, "Priority"},
                                           {JobColumn::kUser, "User"},
                                           {JobColumn::kEta, "ETA"},
                                           {JobColumn::kSubmitted, "Submitted"},
                                           {JobColumn::kStarted, "Started"},
                                           {JobColumn::kAverage, "Average"},
                                           {JobColumn::kComplete, "Complete"},
                                           {JobColumn::kSlots, "Slots"}};
    // Catches a constant that has slipped against the table: if two titles changed places but
    // their constants did not, the count would still match and only this loop would tie number to
    // title.
    for (const auto& name : named) {
        EXPECT_EQ(columns.at(name.first).title, name.second);
    }
    EXPECT_EQ(columns.columnOf(ColumnRole::kKey), 0);
    EXPECT_EQ(columns.columnOf(ColumnRole::kStatus), 2);
    EXPECT_EQ(columns.columnOf(ColumnRole::kOwner), 5);
    // These are the first six columns, ID to User. Being searched and being offered in the filter
    // panel are separate: Progress is searched but missing from the panel list, while Submitted is
    // in the panel but not searched.
    EXPECT_EQ(columns.searchedColumns(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(columns.filterPanelTitles(),
              (QStringList{"ID", "Status", "Name", "Priority", "User", "Submitted", "Started",
                           "Average", "Complete"}));
    // ETA is not among the dates; it sorts as a duration, as the check on kDuration shows.
    EXPECT_EQ(columns.dateTitles(), (QStringList{"Submitted", "Started", "Complete"}));
    EXPECT_EQ(titlesWhere(columns, ColumnSort::kFirstNumber), QStringList{"Progress"});
    EXPECT_EQ(titlesWhere(columns, ColumnSort::kDuration), (QStringList{"ETA", "Average"}));
    EXPECT_TRUE(titlesWhere(columns, ColumnSort::kNatural).isEmpty());
    // Compares addresses, not contents: looking the list up by name must give the very table that
    // jobColumns() returns, and an equal copy would fail.
    EXPECT_EQ(&ListColumns::ofList(QStringLiteral("job")), &columns);
}

TEST(ListColumns, TheWorkerTableKeepsItsTitlesNumbersAndKinds) {
    const ListColumns& columns = util::workerColumns();
    EXPECT_EQ(columns.titles(),
              (QStringList{"Name", "State", "Slots", "Memory", "OS", "Cluster", "Groups", "Version",
                           "Running Jobs", "Address", "MAC Address"}));
    ASSERT_EQ(columns.count(), WorkerColumn::kCount);
    const QList<QPair<int, QString>> named{{WorkerColumn::kName, "Name"},
                                           {WorkerColumn::kState, "State"},
                                           {WorkerColumn::kSlots, "Slots"},
                                           {WorkerColumn::kMemory, "Memory"},
                                           {WorkerColumn::kOs, "OS"},
                                           {WorkerColumn::kCluster, "Cluster"},
                                           {WorkerColumn::kGroups, "Groups"},
                                           {WorkerColumn::kVersion, "Version"},
                                           {WorkerColumn::kRunningJobs, "Running Jobs"},
                                           {WorkerColumn::kAddress, "Address"},
                                           {WorkerColumn::kMacAddress, "MAC Address"}};
    for (const auto& name : named) {
        EXPECT_EQ(columns.at(name.first).title, name.second);
    }
    EXPECT_EQ(columns.columnOf(ColumnRole::kKey), 0);
    EXPECT_EQ(columns.columnOf(ColumnRole::kStatus), 1);
    // The worker table has no owner column, and columnOf() reports a role that nobody holds as -1.
    // Callers must test for that before using the result as a column number.
    EXPECT_EQ(columns.columnOf(ColumnRole::kOwner), -1);
    // Turning the numbers back into titles proves in one step that all eleven columns are
    // searched, and in table order.
    EXPECT_EQ(titlesOf(columns, columns.searchedColumns()), columns.titles());
    // Works on a copy of the titles, so the shared table is untouched. Taking out Slots leaves the
    // ten titles the panel must offer, in unchanged order.
    QStringList offered = columns.titles();
    offered.removeOne(QStringLiteral("Slots"));
    EXPECT_EQ(columns.filterPanelTitles(), offered);
    EXPECT_TRUE(columns.dateTitles().isEmpty());
    EXPECT_EQ(titlesWhere(columns, ColumnSort::kNatural), QStringList{"Name"});
    EXPECT_EQ(titlesWhere(columns, ColumnSort::kFirstNumber), (QStringList{"Slots", "Memory"}));
    EXPECT_EQ(&ListColumns::ofList(QStringLiteral("worker")), &columns);
    // A name that ofList() does not know gives an empty table, not an error. The frame table
    // exists, but it is reached through model::frameColumns() and not by this name.
    EXPECT_TRUE(ListColumns::ofList(QStringLiteral("frame")).isEmpty());
}

TEST(ListColumns, TheFrameAndInstanceTablesKeepTheirTitlesAndKinds) {
    const ListColumns& frames = model::frameColumns();
    EXPECT_EQ(frames.titles(), (QStringList{QString(), "Job", "Order", "Name", "Status", "Started",
                                            "Elapsed", "Completed", "Instance ID", "Host"}));
    ASSERT_EQ(frames.count(), model::FrameColumn::kCount);
    EXPECT_EQ(frames.at(model::FrameColumn::kHost).title, "Host");
    EXPECT_EQ(frames.columnOf(ColumnRole::kJob), model::FrameColumn::kJob);
    // The key is not column 0 here, unlike in the job and worker tables: the untitled column and
    // Job come first, so Order is number 2.
    EXPECT_EQ(frames.columnOf(ColumnRole::kKey), model::FrameColumn::kOrder);
    EXPECT_EQ(frames.columnOf(ColumnRole::kStatus), model::FrameColumn::kStatus);
    // By title these are Order, Name, Completed and Instance ID.
    EXPECT_EQ(frames.searchedColumns(), (QList<int>{2, 3, 7, 8}));
    EXPECT_EQ(titlesWhere(frames, ColumnSort::kDotted), QStringList{"Order"});

    const ListColumns& instances = model::instanceColumns();
    EXPECT_EQ(instances.titles(), (QStringList{"Job", "Id", "Status", "Host", "Slots Allocated",
                                               "Started", "Elapsed", "Completed"}));
    ASSERT_EQ(instances.count(), model::InstanceColumn::kCount);
    EXPECT_EQ(instances.at(model::InstanceColumn::kCompleted).title, "Completed");
    EXPECT_EQ(instances.columnOf(ColumnRole::kJob), model::InstanceColumn::kJob);
    EXPECT_EQ(instances.columnOf(ColumnRole::kKey), model::InstanceColumn::kId);
    EXPECT_EQ(instances.columnOf(ColumnRole::kStatus), model::InstanceColumn::kStatus);
    EXPECT_EQ(instances.searchedColumns(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(titlesWhere(instances, ColumnSort::kNumber), QStringList{"Job"});

    // The models' headers are the tables' titles.
    model::FrameModel frameModel;
    model::InstanceModel instanceModel;
    for (int c = 0; c < frames.count(); ++c) {
        EXPECT_EQ(frameModel.headerData(c, Qt::Horizontal).toString(), frames.at(c).title) << c;
    }
    // The loop above stops at the table's count, so an extra column in the model would pass it
    // unseen; this comparison closes that gap.
    EXPECT_EQ(frameModel.columnCount(), frames.count());
    for (int c = 0; c < instances.count(); ++c) {
        EXPECT_EQ(instanceModel.headerData(c, Qt::Horizontal).toString(), instances.at(c).title)
            << c;
    }
    EXPECT_EQ(instanceModel.columnCount(), instances.count());
}

TEST(ListColumns, TheJobQueryAsksForEveryColumnsFields) {
    const QStringList& query = util::jobListFields();
    // Pins the size of the whole query, so adding or dropping a field means changing this number
    // too.
    EXPECT_EQ(query.size(), 42);
    // removeDuplicates() returns how many entries it took out, so 0 means each field is asked for
    // once. It changes the list it is called on, hence the temporary copy.
    EXPECT_EQ(QStringList(query).removeDuplicates(), 0);
    for (const util::ListColumn& column : util::jobColumns().columns()) {
        // Checks one direction only: each column's fields must be in the query, but the query may
        // hold fields that no column names. Case counts, so a field spelled with other capitals
        // fails.
        for (const QString& field : column.fields) {
            EXPECT_TRUE(query.contains(field, Qt::CaseSensitive)) << column.title.toStdString();
        }
    }
    EXPECT_TRUE(util::jobColumns().fields().contains(QStringLiteral("timesubmit")));
    EXPECT_TRUE(util::jobColumns().fields().contains(QStringLiteral("username")));
}

TEST(ListColumns, FieldsAreAddedOnceInColumnOrderAndPlainColumnsAreOnlyTitles) {
    // A small made-up table in which each column differs: A is searched only, B has no fields but
    // is a date, and C is in the filter panel only and repeats A's "shared" field.
    const ListColumns columns(QVector<util::ListColumn>{
        {"A", {"a", "shared"}, ColumnSort::kValue, util::kSearched, false, ColumnRole::kKey},
        {"B", {}, ColumnSort::kValue, util::kNotFiltered, true, ColumnRole::kNone},
        {"C",
         {"shared", "c"},
         ColumnSort::kNatural,
         util::kFilterPanel,
         false,
         ColumnRole::kStatus}});
    EXPECT_EQ(columns.fields(), (QStringList{"a", "shared", "c"}));
    // The caller's fields stay in front in their own order, then the columns' missing ones follow:
    // "c" is already there, so only "a" and "shared" are added after "x".
    EXPECT_EQ(columns.withColumnFields({"c", "x"}), (QStringList{"c", "x", "a", "shared"}));
    EXPECT_EQ(columns.searchedColumns(), QList<int>{0});
    EXPECT_EQ(columns.filterPanelTitles(), QStringList{"C"});
    // B counts as a date through its own flag, even though it is kept out of both search and
    // filter panel.
    EXPECT_EQ(columns.dateTitles(), QStringList{"B"});
    EXPECT_EQ(columns.columnOf(ColumnRole::kStatus), 2);
    EXPECT_EQ(columns.columnOf(ColumnRole::kOwner), -1);

    // A table made from bare titles has every column searched and offered in the panel, but it has
    // no dates, no query fields and no key column.
    const ListColumns plain = ListColumns::plain({"X", "Y"});
    EXPECT_EQ(plain.titles(), (QStringList{"X", "Y"}));
    EXPECT_EQ(plain.searchedColumns(), (QList<int>{0, 1}));
    EXPECT_EQ(plain.filterPanelTitles(), (QStringList{"X", "Y"}));
    EXPECT_TRUE(plain.dateTitles().isEmpty());
    EXPECT_TRUE(plain.fields().isEmpty());
    EXPECT_EQ(plain.columnOf(ColumnRole::kKey), -1);
}

TEST(ListColumns, RowsHoldTheTablesValueOfEveryColumn) {
    auto job = std::make_shared<type::VornJob>();
    job->id = 7;
    job->status = QStringLiteral("failed");
    job->user = QStringLiteral("bo");
    job->cpus = 3;
    job->timeSubmit = QDateTime::fromSecsSinceEpoch(1767225600);
    const type::VornItemData jobRow = util::jobItemData(job);
    // The loop below visits only the table's columns, so a row with values left over at its end
    // would get past it without this check.
    ASSERT_EQ(jobRow.values.size(), util::jobColumns().count());
    for (int c = 0; c < util::jobColumns().count(); ++c) {
        EXPECT_EQ(jobRow.values.value(c), util::jobColumnValue(c, *job)) << c;
    }
    // The loop only shows that row and value function agree, which they would even if both were
    // wrong. These two lines tie the values to the job's own members.
    EXPECT_EQ(jobRow.values.value(JobColumn::kStatus).toString(), job->status);
    EXPECT_EQ(jobRow.values.value(JobColumn::kUser).toString(), job->user);
    // Tries the numbers just outside both ends of the table, 12 and -1; each must give an invalid
    // QVariant instead of reading some other column.
    EXPECT_FALSE(util::jobColumnValue(JobColumn::kCount, *job).isValid());
    EXPECT_FALSE(util::jobColumnValue(-1, *job).isValid());

    auto worker = std::make_shared<type::VornWorker>();
    worker->name = QStringLiteral("render9");
    worker->state = QStringLiteral("down");
    const type::VornItemData workerRow = util::workerItemData(worker);
    ASSERT_EQ(workerRow.values.size(), util::workerColumns().count());
    for (int c = 0; c < util::workerColumns().count(); ++c) {
        EXPECT_EQ(workerRow.values.value(c), util::workerColumnValue(c, *worker)) << c;
    }
    EXPECT_EQ(workerRow.values.value(WorkerColumn::kState).toString(), worker->state);
    EXPECT_FALSE(util::workerColumnValue(WorkerColumn::kCount, *worker).isValid());
}

}  // namespace
