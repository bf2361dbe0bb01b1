// A list dock with a change interval: the first change goes in at once,
// those that come within the interval wait and go in together as the last
// of each job said (a removal and a row of one job in either order), with or
// without a store; a reset drops what waited and the farm's answer to it
// never waits.
#include <QTreeView>

#include "ListDockTestSupport.h"
#include "context/JobStore.h"
#include "farm/CachedFarmQueries.h"
#include "farm/JobColumns.h"
#include "farm/ListRows.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

using Rows = QMap<QVariant, type::VornItemData>;

class ChangeIntervalDockTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        CustomModelViewDock::setPollEnabled(false);
    }
    void TearDown() override {
        testers_.reset();
        dock_.reset();
        CustomModelViewDock::setPollEnabled(true);
        ListDockFarmTest::TearDown();
    }
    bool withStore() const { return withStore_; }
    // A job dock (over the store when the case has one) loaded from the
    // farm, its models under the tester; then the interval.
    CustomModelViewDock& makeDock(int intervalMs) {
        dock_ = std::make_unique<CustomModelViewDock>();
        if (withStore()) {
            dock_->setStore(&store_);
        }
        dock_->setBackgroundFetch(ui::listdock::jobBackgroundFetch());
        dock_->init(QStringLiteral("Jobs"), QStringLiteral("job"), ::util::jobColumns(),
                    ui::listdock::jobFetchFunction(), ui::listdock::jobBackgroundFunction({}));
        testers_ = std::make_unique<vntest::DockModelTesters>(*dock_);
        EXPECT_TRUE(spinUntil([&] { return !dock_->reloading(); }, 10000));
        dock_->setChangeInterval(intervalMs);
        QObject::connect(dock_.get(), &CustomModelViewDock::rowsApplied, dock_.get(),
                         [this](const QVector<QVariant>& ids) {
                             applied_ << QList<QVariant>(ids.cbegin(), ids.cend());
                         });
        return *dock_;
    }
    // The job's row as the farm would push it, with a new priority.
    Rows pushed(int id, int priority) {
        for (const auto& item : dock_->items()) {
            if (item->data(0).toInt() == id) {
                auto job = std::make_shared<type::VornJob>(
                    *std::dynamic_pointer_cast<type::VornJob>(item->element()));
                job->priority = priority;
                return {{id, util::jobItemData(job)}};
            }
        }
        ADD_FAILURE() << "no job " << id;
        return {};
    }
    int priorityOf(int id) const {
        const QModelIndex i = dock_->shownIndexOfId(id);
        return i.isValid() ? i.sibling(i.row(), 4).data().toInt() : -1;
    }
    std::vector<int> jobIds() const {
        std::vector<int> ids;
        for (const auto& item : dock_->items()) {
            ids.push_back(item->data(0).toInt());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    context::JobStore store_;
    std::unique_ptr<CustomModelViewDock> dock_;
    std::unique_ptr<vntest::DockModelTesters> testers_;
    QList<QList<QVariant>> applied_;
    bool withStore_ = false;
};

TEST_F(ChangeIntervalDockTest, ChangesWithinTheIntervalWaitAndGoInTogetherAsTheirLastWord) {
    // An interval no test outlasts: what waits goes in when it is lifted.
    CustomModelViewDock& dock = makeDock(600000);
    const std::vector<int> ids = jobIds();
    ASSERT_GE(ids.size(), 4u);
    const int a = ids[0], b = ids[1], c = ids[2], d = ids[3];
    const Rows cRow = pushed(c, 77);

    // The first change after a quiet spell goes in at once.
    dock.updateData(pushed(a, 100));
    EXPECT_EQ(priorityOf(a), 100);
    EXPECT_FALSE(dock.changesWaiting());
    ASSERT_EQ(applied_.size(), 1);

    // Those that follow wait: a newer row of a, a row of b, c removed and
    // pushed again, d pushed and then removed.
    dock.updateData(pushed(a, 200));
    dock.updateData(pushed(b, 300));
    dock.removeItems({c});
    dock.updateData(cRow);
    dock.updateData(pushed(d, 400));
    dock.removeItems({d});
    EXPECT_TRUE(dock.changesWaiting());
    EXPECT_EQ(applied_.size(), 1) << "nothing more reached the models yet";
    EXPECT_EQ(priorityOf(a), 100);
    EXPECT_TRUE(dock.holdsRow(d));

    dock.setChangeInterval(0);
    EXPECT_FALSE(dock.changesWaiting());
    ASSERT_EQ(applied_.size(), 2) << "the waiting changes went in as one";
    QList<QVariant> together = applied_.last();
    std::sort(together.begin(), together.end(),
              [](const QVariant& x, const QVariant& y) { return x.toInt() < y.toInt(); });
    EXPECT_EQ(together, (QList<QVariant>{a, b, c}));
    EXPECT_EQ(priorityOf(a), 200);
    EXPECT_EQ(priorityOf(b), 300);
    EXPECT_EQ(priorityOf(c), 77);
    EXPECT_FALSE(dock.holdsRow(d));
    EXPECT_EQ(static_cast<int>(dock.items().size()), jobCount() - 1);
}

TEST_F(ChangeIntervalDockTest, WhatWaitsGoesInWhenTheIntervalEnds) {
    CustomModelViewDock& dock = makeDock(40);
    const std::vector<int> ids = jobIds();
    ASSERT_GE(ids.size(), 2u);
    // Bounded: each round either applies at once or waits for the timer.
    for (int round = 0; round < 20 && applied_.size() < 3; ++round) {
        dock.updateData(pushed(ids[0], 1000 + round));
        dock.updateData(pushed(ids[1], 2000 + round));
        ASSERT_TRUE(spinUntil([&] { return !dock.changesWaiting(); }, 10000));
        EXPECT_EQ(priorityOf(ids[0]), 1000 + round);
        EXPECT_EQ(priorityOf(ids[1]), 2000 + round) << "round " << round;
    }
    EXPECT_GE(applied_.size(), 3);
}

TEST_F(ChangeIntervalDockTest, AResetDropsWhatWaitedAndTheFarmsAnswerGoesInAtOnce) {
    CustomModelViewDock& dock = makeDock(600000);
    const std::vector<int> ids = jobIds();
    ASSERT_GE(ids.size(), 2u);
    dock.updateData(pushed(ids[0], 100));
    dock.updateData(pushed(ids[1], 200));
    ASSERT_TRUE(dock.changesWaiting());

    // The farm's answer to the reset fills the list though the interval has
    // not passed, and nothing older than it goes in after it.
    changeJob(ids[0], 555);
    util::resetQueryCachesForTesting();  // the first answer is cached for 10 s
    dock.resetModels();
    EXPECT_FALSE(dock.changesWaiting()) << "a reset starts the models again";
    ASSERT_TRUE(spinUntil([&] { return !dock.reloading(); }, 10000));
    EXPECT_EQ(priorityOf(ids[0]), 555);
    EXPECT_NE(priorityOf(ids[1]), 200);
    EXPECT_EQ(static_cast<int>(dock.items().size()), jobCount());
    dock.setChangeInterval(0);
    EXPECT_EQ(priorityOf(ids[0]), 555);
}

// Over a store the list engine shows the store's rows as they are: the
// dock's interval holds nothing back (the store takes the feed at its own
// pace), so that the shown values and their order are the store's at every
// look.
class StoreDockIntervalTest : public ChangeIntervalDockTest {
protected:
    StoreDockIntervalTest() { withStore_ = true; }
};

TEST_F(StoreDockIntervalTest, OverAStoreEveryChangeShowsAtOnceInItsPlace) {
    CustomModelViewDock& dock = makeDock(600000);
    ASSERT_TRUE(dock.usesListEngine());
    const std::vector<int> ids = jobIds();
    ASSERT_GE(ids.size(), 3u);
    const int a = ids[0], b = ids[1], d = ids[2];
    dock.treeView()->sortByColumn(4, Qt::AscendingOrder);
    dock.updateData(pushed(a, 100));
    dock.updateData(pushed(a, 900000));
    dock.updateData(pushed(b, 300));
    dock.removeItems({d});
    EXPECT_FALSE(dock.changesWaiting());
    EXPECT_EQ(priorityOf(a), 900000);
    EXPECT_EQ(priorityOf(b), 300);
    EXPECT_FALSE(dock.holdsRow(d));
    ASSERT_EQ(applied_.size(), 3);
    // Priority ascending: the highest last.
    QAbstractItemModel* shown = dock.treeView()->model();
    const QModelIndex last = shown->index(shown->rowCount() - 1, 0);
    EXPECT_EQ(last.data().toInt(), a);
    EXPECT_EQ(static_cast<int>(dock.items().size()), jobCount() - 1);
}

}  // namespace
