// The main window left alone and the panes of the shown job, against the
// simulated farm with its change feed: an idle window asks the farm only
// for its list poll; the running instances are asked for only while their
// panel shows, once per request, never by the end of a load; what the panes
// show of the selected job follows the farm (feed, poll, reload) without
// the job being selected again.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "api/VnApiCommands.h"
#include "api/VnCommand.h"
#include "context/FarmContext.h"
#include "farm/CachedFarmQueries.h"
#include "farm/ListRows.h"
#include "model/CustomFieldFilterProxyModel.h"
#include "model/DataModelManager.h"
#include "model/InstanceModel.h"
#include "model/RunningInstanceModel.h"
#include "model/VnJobId.h"
#include "model/VnJobIdList.h"
#include "ui/ListDocks.h"
#include "ui/MiniJobsView.h"
#include "ui/SelectedJobFollower.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/JobListPoll.h"
#include "ui/widget/lists/RunningInstancesWidget.h"

namespace {

// Requests of the supervisor the tests count.
enum { kAtRestJobInfoTag = 100, kAtRestDutyInfoTag = 112 };

class WindowAtRestTest : public WindowFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        o.state.jobs = 12;
        o.state.workers = 30;  // every instance runs: an interrupted one starts again
        o.state.instances = 2;
        o.state.workItems = 6;
        o.state.workSeconds = 60;
    }

    // Orders on every job (Interrupt).
    bool administrator() const override { return true; }

    // The poll of the job lists made from now on: period, first delay and
    // how far behind now its window ends (negative: ahead of now).
    virtual void pollTiming() { ui::widget::JobListPoll::setTiming(60000, 60000, 30); }

    void SetUp() override {
        WindowFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ::util::resetQueryCachesForTesting();
        {
            auto lock = sim().lock();
            for (int i = 0; i < 3; ++i) {
                sim().tick(20);
            }
        }
        pollTiming();
        ui::SelectedJobFollower::setTiming(20, 100);
        window().init();
        window().resize(1400, 900);
        window().show();
        // The Running Instances pane starts out of sight (in the program
        // behind the Frames tab).
        dock("runningInstancesDock")->hide();
        vntest::spinFor(50);
        ASSERT_TRUE(vntest::spinUntil(
            [&] {
                auto* jobs = window().mainJobDock();
                return jobs->items().size() == 12 && !jobs->reloading() &&
                       !window().mainWorkerDock()->reloading() &&
                       !model::DataModelManager::runningInstanceModel()->loading();
            },
            20000));
        vntest::spinFor(100);
    }

    void TearDown() override {
        ui::widget::JobListPoll::setTiming(60000, -1, 30);
        ui::SelectedJobFollower::setTiming(300, 2000);
        WindowFarmTest::TearDown();
    }

    ui::widget::RunningInstancesWidget* runningPanel() {
        return window().form()->runningInstancesWidget;
    }
    QString propertiesText() { return window().form()->jobPropertiesText->toPlainText(); }
    // The job, as the main list holds it.
    std::shared_ptr<type::VornJob> listed(int id) {
        for (const auto& item : window().mainJobDock()->items()) {
            auto job = std::dynamic_pointer_cast<type::VornJob>(item->element());
            if (job && job->id == id) {
                return job;
            }
        }
        return nullptr;
    }
    // A job of the farm with a running instance.
    int runningJob() {
        auto lock = sim().lock();
        VnJobList& jobs = sim().state().jobs();
        for (int i = 0; i < jobs.length(); ++i) {
            const VnJob* job = jobs.get(i);
            for (int s = 0; job && s < job->subjobs().length(); ++s) {
                if (job->subjobs().get(s)->status().running()) {
                    return job->id();
                }
            }
        }
        return -1;
    }
    // Shows the job in the panes as a click in the list does.
    bool show(int id) {
        window().listDocks()->selectJob(id);
        return vntest::spinUntil(
            [&] {
                return propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id)) &&
                       model::DataModelManager::instanceModel()->rowCount() > 0;
            },
            15000);
    }
    // Changes the job at the farm (under its lock) as an order would.
    template <typename Change>
    void atFarm(int id, Change change) {
        auto lock = sim().lock();
        VnJob* job = sim().state().findJob(id);
        ASSERT_NE(job, nullptr);
        change(*job);
        job->lastupdate(sim().state().now());
    }
    QStringList instanceStarts() {
        QStringList starts;
        auto model = model::DataModelManager::instanceModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            starts << model->index(row, 5).data().toString();
        }
        return starts;
    }
};

// ---- at rest ----------------------------------------------------------------

class IdleWindowTest : public WindowAtRestTest {
protected:
    // A poll every 400 ms whose window reaches past the farm's clock.
    void pollTiming() override { ui::widget::JobListPoll::setTiming(400, 0, -100000); }
};

TEST_F(IdleWindowTest, LeftAloneTheWindowAsksTheFarmOnlyForItsListPoll) {
    // The window's job lists: the main one and the mini job list, which is
    // made with the window and polls too, hidden or not.
    auto* jobs = window().mainJobDock();
    ASSERT_NE(window().miniJobsView(), nullptr);
    auto* mini = window().miniJobsView()->jobsDock();
    QSignalSpy polled(jobs, &ui::widget::CustomModelViewDock::polled);
    QSignalSpy miniPolled(mini, &ui::widget::CustomModelViewDock::polled);
    QSignalSpy loads(model::DataModelManager::runningInstanceModel().get(),
                     &model::RunningInstanceModel::loaded);
    ASSERT_FALSE(runningPanel()->isVisible());
    // What the start brought (the feed's first rows) may refresh the panes
    // once more at the first poll, the hidden Running Instances too: the
    // window is left alone from the end of that poll on.
    auto running = model::DataModelManager::runningInstanceModel();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return polled.count() >= 1 && miniPolled.count() >= 1 && !running->loading(); },
        20000));
    vntest::spinFor(50);
    ASSERT_FALSE(running->loading());
    polled.clear();
    miniPolled.clear();
    loads.clear();
    const int total = sim().servedTotal();
    const int duties = sim().served(kAtRestDutyInfoTag);
    ASSERT_TRUE(vntest::spinUntil([&] { return polled.count() >= 5; }, 20000));
    const int cycles = polled.count() + miniPolled.count();
    const int asked = sim().servedTotal() - total;
    // One small query per poll cycle of each list (a cycle of each may be on
    // its way), and no running-instance load of a hidden tab, none started
    // by another load.
    EXPECT_LE(asked, cycles + 2) << asked << " requests in " << cycles << " poll cycles";
    EXPECT_GE(sim().served(kAtRestJobInfoTag), cycles);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), duties);
    EXPECT_EQ(loads.count(), 0);
}

TEST_F(IdleWindowTest, PollsOfAFarmThatHoldsStillRefreshNothingAndAChangeRefreshesOnce) {
    auto* jobs = window().mainJobDock();
    QSignalSpy polled(jobs, &ui::widget::CustomModelViewDock::polled);
    QSignalSpy refreshed(&window(), &ui::VornUIMainWindow::farmRefreshed);
    // What the start brought (the feed's first rows) may refresh once more.
    ASSERT_TRUE(vntest::spinUntil([&] { return polled.count() >= 2; }, 20000));
    refreshed.clear();
    const auto pollsFromNow = [&](int more) {
        const int until = polled.count() + more;
        return vntest::spinUntil([&] { return polled.count() >= until; }, 20000);
    };

    // The running instances shown: what a refresh reads of the farm.
    QSignalSpy loads(model::DataModelManager::runningInstanceModel().get(),
                     &model::RunningInstanceModel::loaded);
    dock("runningInstancesDock")->show();
    runningPanel()->refreshButton()->click();
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            return loads.count() >= 1 &&
                   !model::DataModelManager::runningInstanceModel()->loading();
        },
        15000));
    ASSERT_TRUE(pollsFromNow(1));
    refreshed.clear();
    loads.clear();
    const int duties = sim().served(kAtRestDutyInfoTag);

    // The farm holds still: the polls reach the farm, what reads the whole
    // farm after them (Farm Summary, the running instances) is not asked to.
    ASSERT_TRUE(pollsFromNow(4));
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), duties);
    EXPECT_EQ(loads.count(), 0);

    // A job changes: the feed brings it, the next poll refreshes once, the
    // polls after it nothing.
    const int id = runningJob();
    ASSERT_GT(id, 0);
    atFarm(id, [](VnJob& job) { job.priority(4242); });
    ASSERT_TRUE(
        vntest::spinUntil([&] { return listed(id) && listed(id)->priority == 4242; }, 15000));
    ASSERT_TRUE(pollsFromNow(1));
    EXPECT_TRUE(
        vntest::spinUntil([&] { return refreshed.count() >= 1 && loads.count() >= 1; }, 15000));
    ASSERT_TRUE(pollsFromNow(4));
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), duties + 1);

    // So does a worker that changes (the worker list's feed).
    {
        auto lock = sim().lock();
        VnHost* host = sim().state().hosts().get(0);
        ASSERT_NE(host, nullptr);
        host->state(VnState(host->state().integervalue() == VnState::kDown ? VnState::kActive
                                                                           : VnState::kDown));
        host->lastupdate(sim().state().now());
    }
    ASSERT_TRUE(vntest::spinUntil([&] { return refreshed.count() == 2; }, 20000));
    ASSERT_TRUE(pollsFromNow(3));
    EXPECT_EQ(refreshed.count(), 2);

    // A reload is the farm brought up to date however it stood.
    jobs->resetModels();
    EXPECT_TRUE(vntest::spinUntil([&] { return refreshed.count() == 3; }, 20000));
}

// ---- running instances ---------------------------------------------------------

TEST_F(WindowAtRestTest, RunningInstancesAreAskedForOncePerRequestShownOrHidden) {
    auto source = model::DataModelManager::runningInstanceModel();
    QSignalSpy loaded(source.get(), &model::RunningInstanceModel::loaded);
    QDockWidget* runningDock = dock("runningInstancesDock");
    ASSERT_FALSE(runningPanel()->isVisible());
    const int start = sim().served(kAtRestDutyInfoTag);

    // Showing a job refreshes the instance views, the hidden tab's too:
    // one load, and its end starts nothing.
    const int id = runningJob();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(show(id));
    // The load may have ended while the panes were being filled.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(15000));
    vntest::spinFor(400);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), start + 1);
    ASSERT_GT(runningPanel()->runningInstancesModel()->rowCount(), 0);

    // Shown: the rows are there; showing asks nothing.
    runningDock->show();
    vntest::spinFor(300);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), start + 1);

    // The refresh button: exactly one load; two presses in a row, still one.
    for (const int presses : {1, 2}) {
        loaded.clear();
        const int before = sim().served(kAtRestDutyInfoTag);
        for (int i = 0; i < presses; ++i) {
            runningPanel()->refreshButton()->click();
        }
        ASSERT_TRUE(loaded.wait(15000));
        vntest::spinFor(400);
        EXPECT_EQ(loaded.count(), 1) << presses;
        EXPECT_EQ(sim().served(kAtRestDutyInfoTag), before + 1) << presses;
    }

    // The farm brought up to date (a poll, a reload) while shown: one load.
    loaded.clear();
    int before = sim().served(kAtRestDutyInfoTag);
    emit window().farmRefreshed();
    ASSERT_TRUE(loaded.wait(15000));
    vntest::spinFor(300);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), before + 1);

    // Out of sight again: each request is asked as before (the second may
    // join the first on its way); showing the panel asks nothing more.
    runningDock->hide();
    vntest::spinFor(50);
    ASSERT_FALSE(runningPanel()->isVisible());
    loaded.clear();
    before = sim().served(kAtRestDutyInfoTag);
    emit window().farmRefreshed();
    window().refreshInstances();
    ASSERT_TRUE(loaded.wait(15000));
    vntest::spinFor(400);
    const int asked = sim().served(kAtRestDutyInfoTag);
    EXPECT_GE(asked, before + 1);
    EXPECT_LE(asked, before + 2);
    runningDock->show();
    vntest::spinFor(300);
    EXPECT_EQ(sim().served(kAtRestDutyInfoTag), asked);

    const QString shots = vntest::screenshotFolder();
    QDir().mkpath(shots);
    EXPECT_TRUE(window().grab().save(shots + QStringLiteral("/window_running_instances.png")));
}

// ---- the shown job follows the farm ---------------------------------------------

TEST_F(WindowAtRestTest, TheShownJobsPanesFollowTheFeedWithoutSelectingItAgain) {
    const int id = runningJob();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(show(id));
    QSignalSpy followed(window().jobFollower(), &ui::SelectedJobFollower::followed);

    // Modify: a new priority reaches Job Properties through the feed.
    atFarm(id, [](VnJob& job) { job.priority(4321); });
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return propertiesText().contains(QStringLiteral("\nPriority: 4321\n")); }, 15000))
        << propertiesText().toStdString();
    EXPECT_EQ(window().shownJob()->id, id);
    EXPECT_EQ(window().context()->currentJob()->id, id);
    EXPECT_EQ(window().shownJob(), listed(id)) << "the panes show the list's newest record";

    // Omit a worker: the job's omitted hosts.
    atFarm(id, [](VnJob& job) { job.omithosts(VnString("render05")); });
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return propertiesText().contains(QStringLiteral("\nOmitHosts: render05\n")); },
        15000))
        << propertiesText().toStdString();

    // Interrupt: the farm starts the instances again later; the Instances
    // pane shows their new start.
    const QStringList startsBefore = instanceStarts();
    {
        VnCommand command;
        command.jobids().push(new VnJobId(id));
        VnJobIdList reached;
        ASSERT_TRUE(vninterrupt(command, reached));
        ASSERT_EQ(reached.length(), 1);
    }
    {
        auto lock = sim().lock();
        sim().tick(7);
    }
    ASSERT_TRUE(vntest::spinUntil(
        [&] {
            const QStringList starts = instanceStarts();
            for (int i = 0; i < starts.size() && i < startsBefore.size(); ++i) {
                if (!starts.at(i).isEmpty() && starts.at(i) != startsBefore.at(i)) {
                    return true;
                }
            }
            return false;
        },
        15000))
        << startsBefore.join(", ").toStdString() << " -> "
        << instanceStarts().join(", ").toStdString();

    // Frames complete as the farm works: the Frames pane and the tally in
    // Job Properties follow.
    auto frames = model::DataModelManager::frameModel();
    const auto completeFrames = [&] {
        int complete = 0;
        for (int row = 0; row < frames->rowCount(); ++row) {
            complete += frames->index(row, 4).data().toString() == QLatin1String("complete");
        }
        return complete;
    };
    const int completeBefore = completeFrames();
    {
        auto lock = sim().lock();
        for (int i = 0; i < 4; ++i) {
            sim().tick(30);
        }
    }
    ASSERT_TRUE(vntest::spinUntil([&] { return completeFrames() > completeBefore; }, 15000));
    EXPECT_TRUE(vntest::spinUntil(
        [&] {
            return propertiesText().contains(
                QStringLiteral("(%1 complete)").arg(listed(id)->todoTally.complete));
        },
        15000))
        << propertiesText().toStdString();
    EXPECT_GT(listed(id)->todoTally.complete, 0);
    EXPECT_GE(followed.count(), 3);

    const QString shots = vntest::screenshotFolder();
    QDir().mkpath(shots);
    EXPECT_TRUE(window().grab().save(shots + QStringLiteral("/window_followed_job.png")));
}

// While the chosen job is read (the farm held), the job store takes in a
// record of it: the panes were still another job's and passed it over. Once
// the read comes the panes show the newer of the record chosen and the
// store's, with no second read of the farm.
TEST_F(WindowAtRestTest, ARecordTheListTookInWhileTheChosenJobWasReadIsShownIfNewer) {
    struct Case {
        const char* what;
        bool listsOwnRecord;  // else a record of its own (a plug-in's choice)
        int chosenLater;      // seconds the chosen record is stamped after the list's
        int takenLater;       // the same for the record taken in; < -1000: none
        bool showsTaken;
    };
    const Case cases[] = {
        {"the list's row, a record of the same second taken in", true, 0, 0, true},
        {"the list's row, a record a second later taken in", true, 0, 1, true},
        {"a record of its own, a second newer, nothing taken in", false, 1, -10000, false},
        {"a record of its own, a second newer than the one taken in", false, 1, 0, false},
        {"a record of its own of the list's second, nothing taken in", false, 0, -10000, false},
    };
    // Only the records the cases give reach the store: none of the farm's
    // own through the feed.
    proxy_->stop();
    vntest::spinFor(100);
    auto* store = window().context()->jobs();
    const auto stored = [&](int id) {
        const type::VornItemData* row = store->row(QVariant(id));
        return row ? std::dynamic_pointer_cast<type::VornJob>(row->element) : nullptr;
    };
    int id = 1000;
    int readsOfTheFirst = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        const auto before = stored(id);
        ASSERT_TRUE(before);
        QSignalSpy followed(window().jobFollower(), &ui::SelectedJobFollower::followed);
        const int reads = sim().served(kAtRestJobInfoTag);
        {
            // The farm answers once the lock goes: the read waits.
            auto lock = sim().lock();
            auto chosen = before;
            if (!c.listsOwnRecord) {
                chosen = std::make_shared<type::VornJob>(*before);
                chosen->priority = 2222;
            }
            chosen->lastUpdate = before->lastUpdate.addSecs(c.chosenLater);
            window().jobSelected(chosen);
            if (c.takenLater > -1000) {
                auto taken = std::make_shared<type::VornJob>(*before);
                taken->priority = 4321;
                taken->lastUpdate = before->lastUpdate.addSecs(c.takenLater);
                type::VornItemModelData rows;
                rows.insert(QVariant(id), ::util::jobItemData(taken));
                store->applyUpdates(rows);
            }
        }
        const int priority = c.showsTaken ? 4321 : c.listsOwnRecord ? before->priority : 2222;
        const QString expected = QStringLiteral("\nPriority: %1\n").arg(priority);
        ASSERT_TRUE(vntest::spinUntil(
            [&] {
                return window().shownJob() && window().shownJob()->id == id &&
                       model::DataModelManager::instanceModel()->rowCount() > 0 &&
                       propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id));
            },
            15000))
            << propertiesText().toStdString();
        vntest::spinFor(100);  // the follower's wait (20 ms here) over many times
        EXPECT_TRUE(propertiesText().contains(expected)) << propertiesText().toStdString();
        EXPECT_EQ(window().shownJob()->priority, priority);
        EXPECT_EQ(window().context()->currentJob(), window().shownJob());
        EXPECT_GT(model::DataModelManager::instanceModel()->rowCount(), 0);
        // One read for one choice: none through the follower.
        EXPECT_EQ(followed.count(), 0);
        const int asked = sim().served(kAtRestJobInfoTag) - reads;
        if (readsOfTheFirst < 0) {
            readsOfTheFirst = asked;
        }
        EXPECT_EQ(asked, readsOfTheFirst);
    }
}

TEST_F(WindowAtRestTest, TheShownJobFollowsAReloadAndOtherJobsAreLeftAlone) {
    const int id = runningJob();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(show(id));
    // Without the feed (a supervisor that came back, as its reload sees it):
    // the reload's rows carry the list's fields only, the rest is read again.
    proxy_->stop();
    QSignalSpy refreshed(&window(), &ui::VornUIMainWindow::farmRefreshed);
    atFarm(id, [](VnJob& job) { job.priority(77); });
    ::util::resetQueryCachesForTesting();
    window().mainJobDock()->resetModels();
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return propertiesText().contains(QStringLiteral("\nPriority: 77\n")); }, 15000))
        << propertiesText().toStdString();
    EXPECT_GE(refreshed.count(), 1) << "the reload's end is announced to the farm's panes";
    EXPECT_GT(model::DataModelManager::instanceModel()->rowCount(), 0)
        << "the instances were read again for the record without them";

    // A change of another job does not touch the shown one's panes.
    QSignalSpy followed(window().jobFollower(), &ui::SelectedJobFollower::followed);
    const int other = id == 1000 ? 1001 : 1000;
    atFarm(other, [](VnJob& job) { job.priority(5); });
    ::util::resetQueryCachesForTesting();
    window().mainJobDock()->resetModels();
    ASSERT_TRUE(
        vntest::spinUntil([&] { return listed(other) && listed(other)->priority == 5; }, 15000));
    vntest::spinFor(300);
    EXPECT_TRUE(propertiesText().startsWith(QStringLiteral("Job ID: %1\n").arg(id)));
    EXPECT_TRUE(propertiesText().contains(QStringLiteral("\nPriority: 77\n")));
}

class PolledWindowTest : public WindowAtRestTest {
protected:
    void pollTiming() override { ui::widget::JobListPoll::setTiming(300, 0, -100000); }
};

TEST_F(PolledWindowTest, WithoutTheFeedThePollBringsTheShownJobUpToDate) {
    const int id = runningJob();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(show(id));
    proxy_->stop();
    vntest::spinFor(100);
    atFarm(id, [](VnJob& job) { job.priority(99); });
    window().mainJobDock()->setLastCheck(0);
    ASSERT_TRUE(vntest::spinUntil(
        [&] { return propertiesText().contains(QStringLiteral("\nPriority: 99\n")); }, 15000))
        << propertiesText().toStdString();
    EXPECT_EQ(window().shownJob(), listed(id));
}

}  // namespace
