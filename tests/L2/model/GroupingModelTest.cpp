/*
 * Turns small job lists into trees through the grouping model and compares the whole tree as
 * compact text, then probes single indexes, roles and nodes. The tests fill the flat model first,
 * set the level functions, and call build() so that the tree follows them. Level functions yield
 * the keys that place a job, and order functions decide which keys become rows and in what
 * sequence. Each test makes its own models, so no state passes from one to the next. The last test
 * covers the edges of the model interface: no source, refused edits, refused removals and lookups.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"

using namespace modeltest;

namespace {

// Jobs 1 and 2 belong to the default user "ann", 3 and 4 to "bob". By status the groups are
// uneven: running holds 1 and 3, pending 2, failed 4.
type::UpdateDetail fourJobs() {
    return jobs(
        {job(1, "running"), job(2, "pending"), job(3, "running", "bob"), job(4, "failed", "bob")});
}

TEST(GroupingBuild, WithoutLevelsTheTreeIsTheSourceList) {
    ModelPair pair;
    pair.reload(fourJobs());
    EXPECT_EQ(pair.text(), "1 2 3 4");
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = pair.grouping.index(row, 0);
        EXPECT_FALSE(pair.grouping.parent(index).isValid());
        // The flat model's own nodes, not copies.
        EXPECT_EQ(pair.grouping.getItem(index), pair.flat.getItem(pair.flat.index(row, 0)));
    }
    EXPECT_EQ(pair.grouping.columnCount(), jobTitles().size());
    EXPECT_EQ(pair.grouping.headerData(1, Qt::Horizontal), QVariant("Name"));
    EXPECT_FALSE(pair.grouping.headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(pair.grouping.headerData(1, Qt::Horizontal, Qt::EditRole).isValid());
}

TEST(GroupingBuild, LevelsCountTheirRows) {
    ModelPair pair;
    pair.reload(fourJobs());
    // A default-constructed key function still makes a level: all four jobs land under one row
    // with the key 0.
    pair.grouping.addLevel(model::GetLevelKeyFunction(), model::defaultLevelOrderFunction());
    pair.grouping.build();
    EXPECT_EQ(pair.text(), "0 (4){1 2 3 4}");

    // group() resets the levels before adding its own, so the single "0" level from above does not
    // stay as an outer level.
    pair.group({kUser, kStatus});
    EXPECT_EQ(pair.text(),
              "ann (2){pending (1){2} running (1){1}} bob (2){failed (1){4} running (1){3}}");
    // The raw key for the proxy, the text for views.
    const QModelIndex ann = pair.grouping.index(0, 0);
    EXPECT_EQ(pair.grouping.dataFast(ann), QVariant("ann"));
    EXPECT_EQ(ann.data(), QVariant("ann (2)"));
    // A level row has text in column 0 only; its other columns answer with an invalid value.
    EXPECT_FALSE(pair.grouping.index(0, 1).data().isValid());
    const QModelIndex item = pair.grouping.index(0, 0, pair.grouping.index(0, 0, ann));
    EXPECT_EQ(pair.grouping.parent(item), pair.grouping.index(0, 0, ann));
}

TEST(GroupingBuild, KeyFormsAndOrderFunctions) {
    struct Case {
        const char* name;
        model::GetLevelKeyFunction key;
        model::LevelOrderFunction order;
        const char* tree;
    };
    // The key depends on the id alone: job 1 gives a, b, a; job 2 an empty list; jobs 3 and 4 give
    // b. The repeated "a" must not list job 1 twice, and job 2 appears nowhere in the tree.
    auto statusList = model::GetLevelKeyFunction([](const std::shared_ptr<type::VornItem>& node) {
        const int id = node->data(0).toInt();
        if (id == 1)
            return QVariant(QStringList({"a", "b", "a"}));
        if (id == 2)
            return QVariant(QStringList());
        return QVariant(QStringList({"b"}));
    });
    auto invalidKey = model::GetLevelKeyFunction(
        [](const std::shared_ptr<type::VornItem>&) { return QVariant(); });
    // The returned list decides what is shown, whatever keys were found: pending and failed drop
    // out together with jobs 2 and 4, while "missing" gets a row with count 0.
    auto onlyRunning = [](const QList<QVariant>&) {
        return QList<QVariant>({"running", "missing"});
    };
    const Case cases[] = {
        {"status ascending", byColumn(kStatus), model::defaultLevelOrderFunction(),
         "failed (1){4} pending (1){2} running (2){1 3}"},
        {"status reversed", byColumn(kStatus), model::reverseLevelOrderFunction(),
         "running (2){1 3} pending (1){2} failed (1){4}"},
        {"fewer keys hide groups, a key without group is an empty row", byColumn(kStatus),
         onlyRunning, "running (2){1 3} missing (0)"},
        {"text lists: one group per text, an empty list none", statusList,
         model::defaultLevelOrderFunction(), "a (1){1} b (3){1 3 4}"},
    };
    // A new pair for each case keeps the levels of one case out of the next.
    for (const Case& c : cases) {
        ModelPair pair;
        pair.reload(fourJobs());
        pair.grouping.addLevel(c.key, c.order);
        pair.grouping.build();
        EXPECT_EQ(pair.text(), c.tree) << c.name;
    }

    // A row under two level rows stands there as two nodes sharing one record.
    ModelPair pair;
    pair.reload(fourJobs());
    pair.grouping.addLevel(statusList, model::defaultLevelOrderFunction());
    pair.grouping.build();
    // Both indexes are row 0 of their group and both show job 1, once under "a" and once under
    // "b".
    const QModelIndex underA = pair.grouping.index(0, 0, pair.grouping.index(0, 0));
    const QModelIndex underB = pair.grouping.index(0, 0, pair.grouping.index(1, 0));
    ASSERT_NE(pair.grouping.getItem(underA), pair.grouping.getItem(underB));
    EXPECT_EQ(pair.grouping.getItem(underA)->element(), pair.grouping.getItem(underB)->element());
    // Since the nodes are separate, each can lead back to its own level row; one shared node could
    // name only one parent.
    EXPECT_EQ(pair.grouping.parent(underA), pair.grouping.index(0, 0));
    EXPECT_EQ(pair.grouping.parent(underB), pair.grouping.index(1, 0));

    // An invalid key makes a row that is no level row.
    ModelPair invalid;
    invalid.reload(fourJobs());
    invalid.grouping.addLevel(invalidKey, model::defaultLevelOrderFunction());
    invalid.grouping.build();
    // Fatal on failure, because the checks below read row 0. That row has no "key (n)" text, yet
    // it still holds all four jobs.
    ASSERT_EQ(invalid.grouping.rowCount(), 1);
    EXPECT_FALSE(invalid.grouping.index(0, 0).data().isValid());
    EXPECT_EQ(invalid.grouping.rowCount(invalid.grouping.index(0, 0)), 4);
}

TEST(GroupingBuild, ProcessGroupCopiesComeAndGoWithTheSwitch) {
    ModelPair pair;
    // Job 7 names job 5 as its process group; 5 and 8 name none.
    pair.reload(jobs({job(5, "running"), job(7, "running", "ann", 5), job(8, "pending")}));
    pair.group({kStatus});
    SignalLog log(&pair.grouping);
    pair.grouping.setGroupByProcessGroup(true);
    // Job 7 stands in the tree twice, as a copy below 5 and as its own row. The count is of leaf
    // rows: 5 has a child and is not counted itself, so the copy and the row of 7 make 2.
    EXPECT_EQ(pair.text(), "pending (1){8} running (2){5{7} 7}");
    const QModelIndex leader = pair.grouping.index(0, 0, pair.grouping.index(1, 0));
    const QModelIndex copy = pair.grouping.index(0, 0, leader);
    EXPECT_EQ(pair.grouping.index(0, 1, leader).data(), QVariant("job7"));
    EXPECT_NE(pair.grouping.getItem(copy),
              pair.grouping.getItem(pair.grouping.index(1, 0, pair.grouping.index(1, 0))));
    pair.grouping.setGroupByProcessGroup(false);
    pair.grouping.setGroupByProcessGroup(true);
    pair.grouping.setGroupByProcessGroup(false);
    pair.grouping.setGroupByProcessGroup(false);
    // Five calls but four resets: the last one sets the value that already holds and emits
    // nothing.
    EXPECT_EQ(log.count("reset"), 4);
    EXPECT_EQ(pair.text(), "pending (1){8} running (2){5 7}");
    // The copies exist in the grouping tree only; job 5 has no children in the flat model.
    EXPECT_EQ(pair.flat.rowCount(pair.flat.index(0, 0)), 0);
}

TEST(GroupingModel, InterfaceEdges) {
    model::VornItemCustomTreeProxyModel lonely;
    EXPECT_EQ(lonely.rowCount(), 0);
    EXPECT_EQ(lonely.columnCount(), 0);
    EXPECT_FALSE(lonely.headerData(0, Qt::Horizontal).isValid());
    lonely.setSourceModel(nullptr);
    EXPECT_EQ(lonely.sourceModel(), nullptr);

    ModelPair pair;
    // Unlike the model above, this one already has a source, and a null source leaves it in place.
    pair.grouping.setSourceModel(nullptr);
    EXPECT_EQ(pair.grouping.sourceModel(), &pair.flat);
    int calls = 0;
    pair.grouping.setBackgroundRoleFunction([&calls](const std::shared_ptr<type::VornItem>&) {
        ++calls;
        return QVariant(QColor(Qt::red));
    });
    // Before the first update a value change is not announced.
    pair.flat.update(fourJobs());
    // build() fills the tree from the flat model but does not count as the first update, so the
    // edit below succeeds without a signal.
    pair.grouping.build();
    pair.group({kStatus});
    {
        SignalLog log(&pair.grouping);
        EXPECT_TRUE(pair.grouping.setData(pair.grouping.index(0, 1), "x"));
        EXPECT_EQ(log.count("dataChanged"), 0);
    }
    pair.grouping.update(fourJobs());
    SignalLog log(&pair.grouping);
    // Ascending order puts "failed" first, so this is its level row and job 4 is the only row
    // below it.
    const QModelIndex level = pair.grouping.index(0, 0);
    EXPECT_TRUE(level.data(Qt::BackgroundRole).isValid());
    // The count is still 1 here, so neither the edit nor the update above ran the colour function;
    // only the query did.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(level.data(Qt::DecorationRole).isValid());
    const QModelIndex cell = pair.grouping.index(0, 6, level);
    EXPECT_TRUE(pair.grouping.setData(cell, "00:05", Qt::EditRole));
    EXPECT_EQ(log.entries, QStringList({"dataChanged 0,6-0,6"}));
    // Column 99 does not exist, so the edit is refused.
    EXPECT_FALSE(pair.grouping.setData(pair.grouping.index(0, 0, level).sibling(0, 99), "x"));

    // An empty range, a negative row and a range past the three top rows are refused, and the tree
    // stays as it was.
    EXPECT_FALSE(pair.grouping.removeRows(0, 0));
    EXPECT_FALSE(pair.grouping.removeRows(-1, 1));
    EXPECT_FALSE(pair.grouping.removeRows(0, 9));
    // Removing the level row "failed" takes job 4 with it, so a later lookup by its id finds
    // nothing while job 3 is still found.
    EXPECT_TRUE(pair.grouping.removeRows(0, 1));
    EXPECT_EQ(pair.text(), "pending (1){2} running (2){1 3}");
    EXPECT_FALSE(pair.grouping.findIndex(0, 4).isValid());
    EXPECT_EQ(pair.grouping.findIndex(0, 3).data(), QVariant(3));
}

}  // namespace
