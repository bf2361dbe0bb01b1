// The list docks fed by the simulated farm's supervisor proxy: a job
// changed on the farm shows within a second, a removed job leaves, a
// reconnect reloads; with the feed stopped the poll still brings changes.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QUrl>

#include "ListDockTestSupport.h"
#include "farmsim/proxy/FarmSimProxy.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "ui/ListDocks.h"
#include "ui/widget/lists/JobListPoll.h"

using ui::widget::CustomModelViewDock;
using vntest::spinUntil;

namespace {

// Runs the whole path of a change: the simulated farm, the proxy that scans it, the client on a
// web socket, and the docks that take the client as their feed. Polling is off by default, so a
// change that shows up must have come through the feed.
class ChangeFeedDockTest : public ListDockFarmTest {
protected:
    void SetUp() override {
        ListDockFarmTest::SetUp();
        CustomModelViewDock::setPollEnabled(false);
        FarmSimProxyOptions po;
        // Port 0 lets the system pick a free port; the real numbers are read back from the proxy
        // once it has started.
        po.feedPort = 0;
        po.catchUpPort = 0;
        po.scanIntervalMs = 100;
        proxy_ = std::make_unique<FarmSimProxy>(sim(), po);
        QString error;
        ASSERT_TRUE(proxy_->start(&error)) << error.toStdString();
        client_ = std::make_unique<proxy::VornSupervisorProxyClient>(
            QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(proxy_->feedPort())));
        client_->setCatchUpPort(proxy_->catchUpPort());
        client_->setGapTimeout(300);
        client_->setReconnectDelay(200);
        ASSERT_TRUE(
            spinUntil([&] { return client_->socketState() == QAbstractSocket::ConnectedState; }));
        window_ = std::make_unique<QMainWindow>();
        docks_ = new ui::ListDocks(window_.get());
        docks_->setFeed(client_.get());
    }
    void TearDown() override {
        // Taken down against the direction of the data: the window with its docks, then the client
        // they listen to, then the proxy, and the farm last in the base class.
        window_.reset();
        client_.reset();
        proxy_.reset();
        CustomModelViewDock::setPollEnabled(true);
        ui::widget::JobListPoll::setTiming(60000, -1, 30);
        ListDockFarmTest::TearDown();
    }
    CustomModelViewDock* jobDock() {
        auto* dock = new CustomModelViewDock(window_.get());
        docks_->configureCustomJobDock(dock, QStringLiteral("Jobs"));
        docks_->setMainJobDock(dock);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(spinUntil([&] { return !dock->reloading(); }, 10000));
        return dock;
    }
    // Finds the job by its id in column 0 and reads the priority from column 4 of that row. A job
    // not in the list gives -1, which lets callers keep waiting on the result.
    static int priorityOf(CustomModelViewDock* dock, int id) {
        const QModelIndex i = dock->groupingModel()->findIndex(0, id);
        return i.isValid() ? i.sibling(i.row(), 4).data().toInt() : -1;
    }

    std::unique_ptr<FarmSimProxy> proxy_;
    std::unique_ptr<proxy::VornSupervisorProxyClient> client_;
    std::unique_ptr<QMainWindow> window_;
    ui::ListDocks* docks_ = nullptr;
};

TEST_F(ChangeFeedDockTest, AFarmChangeArrivesWithinASecondAndARemovedJobLeaves) {
    CustomModelViewDock* dock = jobDock();
    vntest::DockModelTesters testers(*dock);
    dock->setLevelState({QStringLiteral("Status")});
    dock->treeView()->expandAll();
    const int id = firstJobId();
    auto items = dock->items();
    // Two selected items must stay selected through both the update and the removal.
    dock->setSelection({items.at(1), items.at(2)});

    changeJob(id, 123);
    QElapsedTimer clock;
    clock.start();
    // The wait is longer than the second allowed, so a late change fails on the measured time and
    // not on a timeout.
    ASSERT_TRUE(spinUntil([&] { return priorityOf(dock, id) == 123; }, 3000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(dock->selectedItems().size(), 2);

    {
        // The block releases the farm's lock before the event loop spins again.
        auto lock = sim().lock();
        ASSERT_TRUE(sim().state().removeJob(id));
    }
    ASSERT_TRUE(
        spinUntil([&] { return !dock->groupingModel()->findIndex(0, id).isValid(); }, 3000));
    EXPECT_EQ(dock->items().size(), jobCount());
    EXPECT_EQ(dock->selectedItems().size(), 2);
}

TEST_F(ChangeFeedDockTest, WithTheFeedStoppedThePollBringsTheChange) {
    CustomModelViewDock::setPollEnabled(true);
    ui::widget::JobListPoll::setTiming(200, 0, 0);
    CustomModelViewDock* dock = jobDock();
    // Stopped only after jobDock() has finished the first load, so the later change has just the
    // poll to arrive by.
    client_->stop();
    const int id = firstJobId();
    vntest::spinFor(1100);
    changeJob(id, 321);
    ASSERT_TRUE(spinUntil([&] { return priorityOf(dock, id) == 321; }, 8000));
}

}  // namespace
