/*
 * Feeds batches of job changes to the grouping model and checks both the resulting tree and the
 * signals that led to it. The first batch with rows after construction or reset() rebuilds the
 * tree from the flat model in one reset; later batches move, insert and announce single rows.
 * Tests that count signals therefore often send a batch for job 1 before they attach a log, which
 * keeps its effects out of the record. ModelPair::push() passes a batch to the grouping model
 * first and to the flat model second, and remove() keeps the same order. The last test replaces
 * fixed cases with random rounds and recounts the tree after each step.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <random>

#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "config/Constants.h"
#include "core/VnTime.h"

using namespace modeltest;

namespace {

class GroupingUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        pair.reload(jobs({job(1, "running"), job(2, "pending"), job(3, "running", "bob")}));
        pair.group({kStatus});
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // different starting tree.
        ASSERT_EQ(pair.text(), "pending (1){2} running (2){1 3}");
    }
    ModelPair pair;
};

TEST(GroupingFirstUpdate, EmptyBatchesChangeNothingAndTheFirstBatchIsOneReset) {
    ModelPair pair;
    pair.group({kStatus});
    SignalLog log(&pair.grouping);
    QSignalSpy levels(&pair.grouping, &model::VornItemCustomTreeProxyModel::newLevel);
    // An empty batch does not use up the first update: the batch with rows below still causes the
    // reset.
    pair.grouping.update(type::UpdateDetail());
    EXPECT_TRUE(log.entries.isEmpty());

    // The flat model must be filled first here, because the grouping model builds its rows from
    // it. With the order of push() the new jobs would not be there yet.
    pair.flat.update(jobs({job(1, "running"), job(2, "pending")}));
    pair.grouping.update(jobs({job(1, "running"), job(2, "pending")}));
    EXPECT_EQ(log.entries, QStringList({"aboutToReset", "reset"}));
    // newLevel stays silent although two level rows appear, since they come with a reset.
    EXPECT_EQ(levels.count(), 0);
    EXPECT_EQ(pair.text(), "pending (1){2} running (1){1}");

    // After a reset the next batch builds again from the source.
    pair.grouping.reset();
    // Drops whatever reset() itself emitted, so that the log shows only the batches below.
    log.entries.clear();
    pair.grouping.update(type::UpdateDetail());
    EXPECT_TRUE(log.entries.isEmpty());
    // Only the grouping model was reset. The flat model still holds jobs 1 and 2, so a batch with
    // job 3 alone brings back all three.
    pair.flat.update(jobs({job(3, "failed")}));
    pair.grouping.update(jobs({job(3, "failed")}));
    EXPECT_EQ(log.entries, QStringList({"aboutToReset", "reset"}));
    EXPECT_EQ(pair.text(), "failed (1){3} pending (1){2} running (1){1}");
}

// The batches of the change feed, each against the tree of SetUp.
TEST(GroupingUpdates, RowsMoveOnlyWhenTheirKeysChange) {
    // The fields removed and inserted count signals, not rows: one signal may cover several
    // adjacent rows.
    struct Case {
        const char* name;
        type::UpdateDetail batch;
        const char* tree;
        int removed;
        int inserted;
        int newLevels;
    };
    JobFields renamed = job(1, "running");
    renamed.name = "renamed";
    // Worked counts: when job 2 turns running, one removal takes the job and a second its emptied
    // level row. When job 3 turns blocked, one insertion adds the level row and another the job.
    // Jobs 8 and 9 enter "running" together and 7 enters "pending", which makes two insertions.
    // Moved rows and new groups go to the end, so the tree is not sorted again.
    const Case cases[] = {
        {"values only: the row stays where it is", jobs({renamed}),
         "pending (1){2} running (2){1 3}", 0, 0, 0},
        {"key changed to a known group", jobs({job(1, "pending")}),
         "pending (2){2 1} running (1){3}", 1, 1, 0},
        {"emptied level row goes", jobs({job(2, "running")}), "running (3){1 3 2}", 2, 1, 0},
        {"a new group is the last row", jobs({job(3, "blocked")}),
         "pending (1){2} running (1){1} blocked (1){3}", 1, 2, 1},
        {"new rows: one insertion per level row",
         jobs({job(8, "running"), job(9, "running"), job(7, "pending")}),
         "pending (2){2 7} running (4){1 3 8 9}", 0, 2, 0},
        {"new row in a new group", jobs({job(6, "killed")}),
         "pending (1){2} running (2){1 3} killed (1){6}", 0, 2, 1},
    };
    for (const Case& c : cases) {
        ModelPair pair;
        pair.reload(jobs({job(1, "running"), job(2, "pending"), job(3, "running", "bob")}));
        pair.group({kStatus});
        pair.grouping.update(jobs({job(1, "running")}));  // the tree is built: now in place
        SignalLog log(&pair.grouping);
        QSignalSpy levels(&pair.grouping, &model::VornItemCustomTreeProxyModel::newLevel);
        pair.push(c.batch);
        EXPECT_EQ(pair.text(), c.tree) << c.name;
        EXPECT_EQ(log.count("removed"), c.removed) << c.name;
        EXPECT_EQ(log.count("inserted"), c.inserted) << c.name;
        EXPECT_EQ(levels.count(), c.newLevels) << c.name;
        // Every case must get by with row signals alone, without a reset or a layout change.
        EXPECT_EQ(log.count("reset") + log.count("layout"), 0) << c.name;
    }
}

TEST_F(GroupingUpdateTest, ChangedValuesAreAnnouncedAndEtaAndAverageAreKept) {
    pair.grouping.update(jobs({job(1, "running")}));
    const QModelIndex running = pair.grouping.index(1, 0);
    // Columns 6 and 9 are filled through setData(); the feed values for them further down must not
    // replace these.
    ASSERT_TRUE(pair.grouping.setData(pair.grouping.index(0, 6, running), "01:05"));
    ASSERT_TRUE(pair.grouping.setData(pair.grouping.index(0, 9, running), "00:10"));
    type::VornItemData row = jobRow(job(1, "running"));
    row.values[1] = "new name";
    row.values[6] = "from the feed";
    row.values[9] = "from the feed";
    // Key 10 lies past the last column, 9. It must neither break the update nor widen the
    // announced range.
    row.values[10] = "past the end";
    SignalLog log(&pair.grouping);
    pair.grouping.update(batch({row}));
    const QModelIndex item = pair.grouping.index(0, 0, running);
    EXPECT_EQ(item.sibling(0, 1).data(), QVariant("new name"));
    EXPECT_EQ(item.sibling(0, 6).data(), QVariant("01:05"));
    EXPECT_EQ(item.sibling(0, 9).data(), QVariant("00:10"));
    EXPECT_EQ(log.entries, QStringList({"dataChanged 0,0-0,9"}));
    // The node is the flat model's own: a flat update reaches the same node.
    EXPECT_EQ(pair.grouping.getItem(item), pair.flat.getItem(pair.flat.index(0, 0)));
}

TEST_F(GroupingUpdateTest, OnlyTheChangedValuesAreAnnouncedUnlessTheRowsAreShaded) {
    pair.grouping.update(jobs({job(1, "running")}));
    // What the flat model does not hold yet: the new priority alone.
    type::VornItemData row = jobRow(job(1, "running"));
    row.values[3] = 99;
    // changesOf() compares the batch with what the flat model holds and keeps only the differing
    // values, here column 3. The record still travels with the reduced row.
    const type::UpdateDetail changes = pair.flat.changesOf(batch({row}));
    ASSERT_EQ(changes.details().size(), 1);
    EXPECT_EQ(changes.details().first().values.keys(), QList<int>({3}));
    EXPECT_TRUE(changes.details().first().element);
    {
        SignalLog log(&pair.grouping);
        pair.grouping.update(changes);
        EXPECT_EQ(log.entries, QStringList({"dataChanged 0,3-0,3"}));
    }
    // A row the flat model does not know comes whole.
    type::VornItemData fresh = jobRow(job(40, "running"));
    // Job 40 is unknown to the flat model, so there is nothing to compare with and no value is
    // left out.
    EXPECT_EQ(pair.flat.changesOf(batch({fresh})).details().first().values, fresh.values);
    // Shaded rows take their colour from the whole record: the whole row.
    pair.grouping.setBackgroundRoleFunction(
        [](const std::shared_ptr<type::VornItem>&) { return QVariant(); });
    // Only columns 0 and 3 are in the batch, yet columns 0 to 9 are announced.
    row.values = {{0, 1}, {3, 98}};
    SignalLog log(&pair.grouping);
    pair.grouping.update(batch({row}));
    EXPECT_EQ(log.entries, QStringList({"dataChanged 0,0-0,9"}));
}

TEST_F(GroupingUpdateTest, BatchRowsWithoutRecordsAreSkipped) {
    pair.grouping.update(jobs({job(1, "running")}));
    auto warnings = vntest::recorderFor(logging::logLevelWarning);
    // Drops earlier messages, so the single warning counted below belongs to this batch.
    warnings->clear();
    type::VornItemData row = jobRow(job(12, "running"));
    row.element.reset();
    // Job 12 is new and has no record, so no row can be made for it. Job 13 in the same batch must
    // still arrive.
    pair.grouping.update(batch({row, jobRow(job(13, "pending"))}));
    EXPECT_EQ(pair.text(), "pending (2){2 13} running (2){1 3}");
    ASSERT_EQ(warnings->messages().size(), 1);
    EXPECT_TRUE(warnings->messages().first().contains("12"));
    // An existing row that comes without its record keeps the one it has.
    type::VornItemData bare = jobRow(job(3, "pending"));
    bare.element.reset();
    pair.grouping.update(batch({bare}));
    EXPECT_EQ(pair.text(), "pending (3){2 13 3} running (1){1}");
    EXPECT_TRUE(pair.grouping.getItem(pair.grouping.findIndex(0, 3))->element());
}

TEST_F(GroupingUpdateTest, RemovalTakesEveryRowOfTheIdAndLeavesLevelRows) {
    pair.grouping.update(jobs({job(1, "running")}));
    SignalLog log(&pair.grouping);
    // An empty list ends without any signal, unlike a list whose ids match nothing.
    pair.remove({});
    EXPECT_TRUE(log.entries.isEmpty());
    // Ids that match no row: one empty layout change, nothing else.
    const QString before = pair.text();
    // Ids match by type as well as by text: the string "1" does not remove job 1, whose id is a
    // number.
    pair.remove({42, "1"});
    EXPECT_EQ(log.entries, QStringList({"layoutAboutToBeChanged", "layoutChanged"}));
    EXPECT_EQ(pair.text(), before);
    log.entries.clear();
    pair.remove({2});
    // Removal leaves "pending" standing with count 0; it does not clear emptied groups itself.
    EXPECT_EQ(pair.text(), "pending (0) running (2){1 3}");
    EXPECT_EQ(log.count("removed"), 1);
    // A later move sweeps the emptied level row.
    pair.push(jobs({job(3, "failed")}));
    EXPECT_EQ(pair.text(), "running (1){1} failed (1){3}");
    EXPECT_EQ(pair.flat.rowCount(), 2);
    // Job 2 is gone, so it is reported as stale even for the time 0.
    EXPECT_EQ(pair.grouping.checkLastUpdates({{2, 0}}), QList<QVariant>({2}));
}

// Before its first batch the model has no rows; a removal still tells.
TEST(GroupingRemoval, BeforeTheFirstBatchAnUnmatchedRemovalIsOneEmptyLayoutChange) {
    ModelPair pair;
    SignalLog log(&pair.grouping);
    pair.grouping.removeIds({});
    EXPECT_TRUE(log.entries.isEmpty());
    pair.grouping.removeIds({7});
    EXPECT_EQ(log.entries, QStringList({"layoutAboutToBeChanged", "layoutChanged"}));
    EXPECT_EQ(pair.grouping.rowCount(), 0);
}

TEST(GroupingProcessGroups, CopiesFollowTheirJobs) {
    ModelPair pair;
    // Job 10 names job 5 as its leader but has another status, so its copy and its own row stand
    // in different groups.
    pair.reload(jobs({job(5, "running"), job(10, "pending", "ann", 5), job(11, "running")}));
    pair.group({kStatus});
    pair.grouping.setGroupByProcessGroup(true);
    pair.grouping.update(jobs({job(11, "running")}));
    ASSERT_EQ(pair.text(), "pending (1){10} running (2){5{10} 11}");

    // A member seen in many batches is listed once.
    SignalLog log(&pair.grouping);
    for (int i = 0; i < 3; ++i) {
        pair.push(jobs({job(10, "pending", "ann", 5)}));
    }
    EXPECT_EQ(pair.text(), "pending (1){10} running (2){5{10} 11}");
    EXPECT_EQ(log.count("reset"), 0);

    // A new member gets its copy under the leading job; a new leader the copies of its members.
    pair.push(jobs({job(12, "pending", "ann", 5), job(21, "running", "ann", 20)}));
    // "running" counts 4 leaf rows: the copies 10 and 12 below job 5, then 11 and 21. Job 5 has
    // children and is not counted itself. Job 21 names job 20, which is not there yet, so it
    // stands without a leader.
    EXPECT_EQ(pair.text(), "pending (2){10 12} running (4){5{10 12} 11 21}");
    // The leader arrives after its member and must pick up job 21, which is already in the tree.
    pair.push(jobs({job(20, "failed")}));
    EXPECT_EQ(pair.text(), "pending (2){10 12} running (4){5{10 12} 11 21} failed (1){20{21}}");
    // Values reach the copies too.
    JobFields renamed = job(10, "pending", "ann", 5);
    renamed.name = "ten";
    pair.push(jobs({renamed}));
    // The first row of "running" is job 5 and its first child the copy of job 10.
    const QModelIndex leader = pair.grouping.index(0, 0, pair.grouping.index(1, 0));
    EXPECT_EQ(pair.grouping.index(0, 1, leader).data(), QVariant("ten"));
    // The leader moves with its copies; removing a member takes its copy too.
    pair.push(jobs({job(5, "failed")}));
    EXPECT_EQ(pair.text(), "pending (2){10 12} running (2){11 21} failed (3){20{21} 5{10 12}}");
    // Two rows go: job 10 itself, which takes "pending" from 2 to 1, and its copy below job 5,
    // which takes "failed" from 3 to 2.
    pair.remove({10});
    EXPECT_EQ(pair.text(), "pending (1){12} running (2){11 21} failed (2){20{21} 5{12}}");
    EXPECT_EQ(log.count("reset"), 0);
}

TEST_F(GroupingUpdateTest, StaleRowsForThePollLoop) {
    // The asked times are seconds since VnTime::kEpoch, so this stamp equals 1000.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(VnTime::kEpoch + 1000);
    JobFields stamped = job(1, "running");
    stamped.lastUpdate = t0;
    pair.push(jobs({stamped}));
    // A job is stale when its own time is older than the asked one: 1000 against 1000 or 999 is
    // current, against 1001 stale. Job 99 is unknown and therefore reported even for 0.
    const QMap<QVariant, int> asked = {{1, 1000}, {3, 5}, {99, 0}};
    EXPECT_EQ(pair.grouping.checkLastUpdates(asked), QList<QVariant>({3, 99}));  // 3 has no time
    EXPECT_EQ(pair.grouping.checkLastUpdates({{1, 1001}}), QList<QVariant>({1}));
    EXPECT_TRUE(pair.grouping.checkLastUpdates({{1, 999}}).isEmpty());
}

// The leaf rows below a row, counted through the model's rows.
int leafRowsBelow(const model::VornItemCustomTreeProxyModel& model, const QModelIndex& parent) {
    int count = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.rowCount(index) > 0) {
            count += leafRowsBelow(model, index);
        } else {
            // A level row without children has no leaves and adds 0; a childless job adds 1.
            count += model.getItem(index)->isLevel() ? 0 : 1;
        }
    }
    return count;
}

// The level rows whose "key (n)" differs from a count of the rows below.
QStringList wrongCounts(const model::VornItemCustomTreeProxyModel& model,
                        const QModelIndex& parent = QModelIndex()) {
    QStringList wrong;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Job rows carry no count, and their children are copies, so there is nothing to check
        // below them.
        if (!model.getItem(index)->isLevel()) {
            continue;
        }
        // The key comes from the node and the number from the recount; index.data() is what the
        // model shows, with the count it keeps itself.
        const QString expected = QString("%1 (%2)")
                                     .arg(model.getItem(index)->data(0).toString())
                                     .arg(leafRowsBelow(model, index));
        if (index.data().toString() != expected) {
            wrong.append(index.data().toString() + " instead of " + expected);
        }
        wrong += wrongCounts(model, index);
    }
    return wrong;
}

// Rows come, go, move between groups and gain or lose process-group
// copies; every level row's count follows, round after round.
TEST(GroupingCounts, LevelCountsFollowEveryInsertRemovalAndMove) {
    ModelPair pair;
    pair.grouping.setGroupByProcessGroup(true);
    // Job 3 follows job 1, so a copy is in the tree before the first round.
    pair.reload(jobs({job(1, "running"), job(2, "pending", "bob"), job(3, "running", "bob", 1)}));
    pair.group({kUser, kStatus});
    pair.grouping.update(jobs({job(1, "running")}));  // built: changes are in place from here
    const QString statuses[] = {"running", "pending", "failed"};
    const QString users[] = {"ann", "bob", "cho"};
    // The fixed seed gives the same number sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Keyed by id: when an id is drawn twice, the later row replaces the earlier one, and a
        // batch may hold fewer than six jobs.
        QMap<QVariant, type::VornItemData> rows;
        for (int i = 0; i < 6; ++i) {
            const int id = 1 + static_cast<int>(random() % 40);
            // A third of the rows follow a leader among the first ids.
            const int pgrp = random() % 3 == 0 ? 1 + static_cast<int>(random() % 5) : 0;
            // A job drawn as its own leader gets 0 instead, so no job follows itself.
            rows.insert(id, jobRow(job(id, statuses[random() % 3], users[random() % 3],
                                       pgrp == id ? 0 : pgrp)));
        }
        pair.push(type::UpdateDetail(rows));
        // Checking after each step and stopping at the first mismatch ties the failure to the
        // batch or removal that caused it.
        ASSERT_EQ(wrongCounts(pair.grouping), QStringList()) << "after batch " << round;
        QList<QVariant> gone;
        for (int i = 0; i < 2; ++i) {
            // Ids come from the same range of 1 to 40, so some match no row and one may be drawn
            // twice.
            gone.append(1 + static_cast<int>(random() % 40));
        }
        pair.remove(gone);
        ASSERT_EQ(wrongCounts(pair.grouping), QStringList()) << "after removal " << round;
    }
    // Guards against an empty result: on a nearly empty tree the count checks would pass without
    // showing much.
    EXPECT_GT(leafRowsBelow(pair.grouping, QModelIndex()), 5);
}

}  // namespace
