// The feed's batches into a store at a list's pace: the first at once, the
// rest of the interval together with each id's last word, removals before
// the updates that came after them, and nothing older than a reload after
// its answer.
#include <gtest/gtest.h>

#include <QVector>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "context/FeedPacer.h"
#include "context/JobStore.h"
#include "type/VornJob.h"

namespace {

using context::FeedPacer;
using context::JobStore;
using context::RowStore;
using context::StoreChange;
using Rows = RowStore::Rows;

Rows row(int id, int priority, const QString& status = QStringLiteral("running")) {
    auto job = std::make_shared<type::VornJob>();
    job->id = id;
    type::VornItemData data;
    data.values = {{0, id}, {1, priority}, {2, status}};
    data.element = job;
    data.kind = type::VornItemData::kJob;
    return {{id, data}};
}

Rows priorityOnly(int id, int priority) {
    type::VornItemData data;
    data.values = {{1, priority}};
    data.kind = type::VornItemData::kJob;
    return {{id, data}};
}

int priorityOf(const JobStore& store, int id) {
    const type::VornItemData* held = store.row(QVariant(id));
    return held ? held->values.value(1).toInt() : -1;
}

class FeedPacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&store_, &RowStore::changed, &store_,
                         [this](const StoreChange& change) { changes_.append(change); });
        store_.applyUpdates(row(1, 10));
        store_.applyUpdates(row(2, 20));
        changes_.clear();
    }
    JobStore store_;
    QVector<StoreChange> changes_;
};

TEST_F(FeedPacerTest, TheFirstBatchGoesInAtOnceAndTheRestOfTheIntervalAsOneWithTheLastWords) {
    FeedPacer pacer(&store_);
    pacer.setInterval(600000);  // no test outlasts it: flush() ends it
    pacer.applyUpdates(row(1, 11));
    EXPECT_EQ(priorityOf(store_, 1), 11);
    EXPECT_FALSE(pacer.waiting());
    ASSERT_EQ(changes_.size(), 1);

    // Within the interval: 1 twice (columns merged, the newest record), 2
    // removed and brought back, 3 brought and removed, 4 new.
    pacer.applyUpdates(row(1, 12, QStringLiteral("complete")));
    pacer.applyUpdates(priorityOnly(1, 13));
    pacer.applyRemovals({QVariant(2)});
    pacer.applyUpdates(row(2, 22));
    pacer.applyUpdates(row(3, 30));
    pacer.applyRemovals({QVariant(3)});
    pacer.applyUpdates(row(4, 40));
    EXPECT_TRUE(pacer.waiting());
    EXPECT_EQ(changes_.size(), 1) << "nothing more reached the store yet";
    EXPECT_EQ(priorityOf(store_, 1), 11);

    pacer.flush();
    EXPECT_FALSE(pacer.waiting());
    EXPECT_EQ(priorityOf(store_, 1), 13);
    EXPECT_EQ(store_.row(QVariant(1))->values.value(2).toString(), QStringLiteral("complete"));
    EXPECT_EQ(priorityOf(store_, 2), 22) << "removed, then brought anew";
    EXPECT_FALSE(store_.contains(QVariant(3)));
    EXPECT_EQ(priorityOf(store_, 4), 40);
    // One batch of removals, one of rows.
    ASSERT_EQ(changes_.size(), 3);
    EXPECT_EQ(changes_.at(1).removed, (QVector<QVariant>{QVariant(2)}));
    EXPECT_EQ(changes_.at(2).added.size(), 2);  // 2 and 4
    ASSERT_EQ(changes_.at(2).changed.size(), 1);
    EXPECT_EQ(changes_.at(2).changed.first().id, QVariant(1));
}

TEST_F(FeedPacerTest, WhatWaitsGoesInWhenTheIntervalEnds) {
    FeedPacer pacer(&store_);
    pacer.setInterval(30);
    // Bounded: each round either goes in at once or waits for the timer.
    for (int round = 0; round < 5; ++round) {
        pacer.applyUpdates(row(1, 100 + round));
        pacer.applyUpdates(row(2, 200 + round));
        ASSERT_TRUE(vntest::spinUntil([&] { return !pacer.waiting(); }, 5000));
        EXPECT_EQ(priorityOf(store_, 1), 100 + round);
        EXPECT_EQ(priorityOf(store_, 2), 200 + round);
    }
}

TEST_F(FeedPacerTest, WhatWaitsGoesInBeforeAReloadSoThatTheFarmsAnswerHasTheLastWord) {
    FeedPacer pacer(&store_);
    pacer.setInterval(600000);
    pacer.applyUpdates(row(1, 11));
    pacer.applyUpdates(row(1, 12));  // older than the reload below
    ASSERT_TRUE(pacer.waiting());
    const int reload = store_.beginReload();
    EXPECT_FALSE(pacer.waiting());
    store_.applyReloadSlice(reload, row(1, 99));
    store_.endReload(reload);
    EXPECT_EQ(priorityOf(store_, 1), 99);
    EXPECT_FALSE(store_.contains(QVariant(2))) << "the farm no longer has it";
    pacer.flush();
    EXPECT_EQ(priorityOf(store_, 1), 99);
}

// A poll's rows (or any other batch straight into the store) come after
// what waited: the store has their word last.
TEST_F(FeedPacerTest, WhatWaitsGoesInBeforeABatchStraightIntoTheStore) {
    FeedPacer pacer(&store_);
    pacer.setInterval(600000);
    pacer.applyUpdates(row(1, 11));
    pacer.applyUpdates(row(1, 12));
    pacer.applyRemovals({QVariant(2)});
    ASSERT_TRUE(pacer.waiting());
    store_.applyUpdates(row(1, 50));
    EXPECT_FALSE(pacer.waiting());
    EXPECT_EQ(priorityOf(store_, 1), 50);
    EXPECT_FALSE(store_.contains(QVariant(2)));
    store_.applyUpdates(row(2, 60));
    pacer.flush();
    EXPECT_EQ(priorityOf(store_, 2), 60) << "the removal that waited came before it";
}

// The panes work out a job's average time once its record is read, and the
// store writes it into the job's cells: a removal of the job that waited
// goes in first, and the job stays gone, with or without the record the
// average was found in.
TEST_F(FeedPacerTest, AnAverageTimeWorkedOutAfterAWaitingRemovalLeavesTheJobGone) {
    for (const bool withRecord : {false, true}) {
        SCOPED_TRACE(withRecord ? "with the record read" : "without a record");
        store_.applyUpdates(row(7, 70));
        ASSERT_TRUE(store_.contains(QVariant(7)));
        FeedPacer pacer(&store_);
        pacer.setInterval(600000);
        pacer.applyUpdates(row(1, 11));  // opens the interval
        pacer.applyRemovals({QVariant(7)});
        ASSERT_TRUE(pacer.waiting());
        changes_.clear();
        std::shared_ptr<type::VornJob> record;
        if (withRecord) {
            record = std::make_shared<type::VornJob>(*store_.job(7));
        }
        store_.setAverageTime(7, 42.0, record);
        EXPECT_FALSE(pacer.waiting());
        EXPECT_FALSE(store_.contains(QVariant(7))) << "the farm no longer has it";
        ASSERT_FALSE(changes_.isEmpty());
        EXPECT_EQ(changes_.first().removed, (QVector<QVariant>{QVariant(7)}));
        for (const StoreChange& change : changes_) {
            EXPECT_FALSE(change.added.contains(QVariant(7)));
        }
    }
}

TEST_F(FeedPacerTest, NoIntervalLetsEachBatchInAndAGoneStoreTakesNothing) {
    auto* store = new JobStore;
    FeedPacer pacer(store);
    pacer.applyUpdates(row(5, 1));
    pacer.applyUpdates(row(5, 2));
    EXPECT_EQ(priorityOf(*store, 5), 2);
    pacer.setInterval(600000);
    pacer.applyUpdates(row(5, 3));
    pacer.applyUpdates(row(5, 4));
    delete store;
    pacer.flush();  // nothing to crash on
    EXPECT_FALSE(pacer.waiting());
}

}  // namespace
