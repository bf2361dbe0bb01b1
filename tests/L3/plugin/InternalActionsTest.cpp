// The program's own job, worker and instance actions, run through the
// plug-in registry against a simulated farm: the questions and their keys,
// what the farm received and became, and what the user is told when the
// farm could not do it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include "BoxWatcher.h"
#include "EventLoopHelpers.h"
#include "FarmSimFixture.h"
#include "PluginTestSupport.h"
#include "QtPrinters.h"
#include "api/VnApi.h"
#include "api/VnCommand.h"
#include "api/VnFilter.h"
#include "api/VnOrder.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnStringList.h"
#include "exception/VornUIError.h"
#include "farmsim/handlers/CommandFarm.h"
#include "farmsim/handlers/FarmBook.h"
#include "plugin/PluginManager.h"
#include "plugin/internal/FarmOrder.h"
#include "plugin/internal/InstanceListInternalPlugins.h"
#include "plugin/internal/JobListInternalPlugins.h"
#include "plugin/internal/WorkerListInternalPlugins.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginHostContext.h"
#include "plugin/pack/MenuPluginJobContext.h"

namespace {

using plugin::PluginManager;
using plugintest::BoxWatcher;

// Each test gets its own simulated farm, a registry built from the internal plug-in sets and an
// observer that files the result of each farm order in outcomes_. A test sets the window's
// selection, plans the answer to the next box through boxes_, runs an entry by name, and then
// compares four places: the boxes seen, the outcome, the status bar and the farm's own state.
class InternalActionsTest : public plugintest::PluginTest {
protected:
    // The order matters. The farm must run before the configuration is written, because its ports
    // go into it, and the administrator flag must be set before makeManager builds the sets that
    // depend on it. The observer comes last, so outcomes_ starts empty for the test body.
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        farm_ = std::make_unique<FarmSimRunner>();
        ASSERT_TRUE(farm_->started());
        // The ports are asked of the running simulation, so both client libraries reach this farm
        // and not one on fixed ports. The log path lies inside the test's own directory.
        conf_ =
            dir_.write("vn.conf", "supervisor_host = 127.0.0.1\nsupervisor_port = " +
                                      std::to_string(sim().supervisorPort()) +
                                      "\nworker_port = " + std::to_string(sim().workerPort()) +
                                      "\nclient_timeout = 5000\nclient_logpath = " + dir_.path() +
                                      "/nologs\n");
        // The program's own client library...
        VnClient::settings(VnString(conf_.c_str()), VnEnv());
        // The C++ client and the Python module each keep their own supervisor and timeout. Both
        // are set to the same values, since the entries under test may go through either one.
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(5000);
        // ... and the farm's Python module.
        config::InternalConfigManager::setSupervisorAddress("127.0.0.1");
        // The paths are handed over as Python variables and not pasted into the source text, so
        // quotes or backslashes in them cannot break the statements.
        PythonQtObjectPtr main = plugintest::mainContext();
        main.addVariable("_vn_conf", QString::fromStdString(conf_));
        main.addVariable("_vn_tmp", folder());
        plugintest::runPython(
            "vn.setconfig(_vn_conf)\nvn.settempdir(_vn_tmp)\n"
            "vn.setsupervisor('127.0.0.1')\nvn.settimeout(5000)\n");
        // The name the client library itself reports, which is the name the farm sees in requests.
        // Tests of refusals take the rights from this same name again with revokeAdmin.
        me_ = vncurrentuser();
        {
            // The farm's state is shared with the running simulation, so it is touched under this
            // lock alone. The extra braces end the lock at once: an action that waits for the farm
            // while the test held it could get no answer.
            auto lock = sim().lock();
            sim().ext<FarmBook>().grantAdmin(me_);
        }
        logRoot_ = folder() + "/logs";
        plugin::internal::util::setJobLogRoot(logRoot_);
        // This is the program's own flag, separate from the right granted on the farm above. The
        // flag decides which entries are made; the farm's grant decides whether an order is
        // carried out.
        setAdministrator(true);
        makeManager();
        // The observer holds a bare pointer to this fixture, so TearDown must take it away before
        // the fixture is destroyed.
        plugin::internal::setFarmOrderObserver(
            [this](const plugin::internal::FarmOutcome& o) { outcomes_.append(o); });
    }

    // Undoes what outlives the fixture object: the observer, the administrator flag, the
    // supervisor and timeout of both clients, and the stored choices. The observer goes first, so
    // a late outcome cannot reach a fixture that is being taken down.
    void TearDown() override {
        plugin::internal::setFarmOrderObserver({});
        setAdministrator(false);
        plugintest::runPython("vn.setsupervisor('127.0.0.1')\nvn.settimeout(0)\n");
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        VnClient::resetSettings();
        // A test that ticks the check box stores false under the entry's key. Left there, a later
        // test would wait for a question that is no longer asked.
        for (const QString& key :
             {"showDialog/VORNUI_REMOVE_JOB", "showDialog/VORNUI_SHOVE_JOB",
              "showDialog/VORNUI_INTERRUPT_JOB", "showDialog/VORNUI_HOST_REBOOT"}) {
            config::InternalConfigManager::settings(false)->remove(key);
        }
        // The base class is torn down while the farm still runs, and the farm goes last, so
        // nothing the base closes finds its peer already gone.
        plugintest::PluginTest::TearDown();
        farm_.reset();
    }

    // Changes the stored flag and nothing else. A test that wants a different set of entries must
    // call makeManager afterwards.
    static void setAdministrator(bool on) {
        config::ConfigManager::config(config::constants::configVornIsAdmin)->setValue(on);
    }

    /// A fresh registry holding the built-in sets, as start-up makes it.
    void makeManager() {
        // The old registry is dropped before me() is asked for the new one. The sets and the main
        // window are in place before init, and the job and host contexts follow it. A test may
        // call this again halfway, after changing the administrator flag.
        PluginManager::reset();
        m = PluginManager::me();
        m->addInternalPlugins();
        m->setMainWindow(window_.get());
        m->init();
        plugin::pack::MenuPlugin::addContext(
            "job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        plugin::pack::MenuPlugin::addContext(
            "host", std::make_shared<plugin::pack::MenuPluginHostContext>());
    }

    FarmSim& sim() { return farm_->sim(); }
    int firstJob() const { return 1000; }

    /// Runs an entry and waits until its farm order has been handled.
    void runAndWait(const QString& context, const QString& name, int orders = 1) {
        // The count is taken before the run, because an order may be reported before runAction
        // returns. Outcomes are counted from there: with two on record and one order expected, the
        // wait ends at three. On a timeout the expectation fails but the test goes on, so callers
        // check outcomes_ themselves.
        const int before = outcomes_.size();
        m->runAction("menu", context, name);
        EXPECT_TRUE(vntest::spinUntil([&] { return outcomes_.size() >= before + orders; }, 15000))
            << name.toStdString();
        vntest::spinFor(50);  // the warning box, if any, is noted
    }

    // Tells how many messages with this tag the farm's command handler has received. It takes the
    // farm's lock itself, so the tests call it outside their own locked blocks.
    int received(int tag) {
        auto lock = sim().lock();
        return sim().ext<CommandFarm>().received(tag);
    }

    std::unique_ptr<FarmSimRunner> farm_;
    std::shared_ptr<PluginManager> m;
    std::string conf_;
    VnString me_;
    QString logRoot_;
    // Grows by one for each outcome reported and is not cleared within a test. Tests therefore
    // compare its size with an earlier one, or look at the last entry.
    QList<plugin::internal::FarmOutcome> outcomes_;
    // The answer must be planned with press or plan before the action starts, as the box may open
    // while runAction is still on the stack. Boxes pile up in seen until a test clears it.
    BoxWatcher boxes_;
};

// The lists are compared whole and in order, so an entry that is added, renamed or moved to
// another context shows up here. The instance and runningInstance contexts are separate lists with
// no entry in common at this point.
TEST_F(InternalActionsTest, EntriesAreMadeInTheirSetsAndContexts) {
    EXPECT_EQ(
        m->pluginNames("menu", "job"),
        QStringList({"Copy IDs to clipboard", "Filter by PGRP", "Interrupt", "Modify Job",
                     "Open log directory", "Prioritize", "Remove", "Shove", "Zip log directory"}));
    EXPECT_EQ(m->pluginNames("menu", "host"),
              QStringList({"Ban host", "Partially lock", "Ping", "Reboot host", "Shut down host"}));
    EXPECT_EQ(m->pluginNames("menu", "instance"), QStringList({"Select worker"}));
    EXPECT_EQ(m->pluginNames("menu", "runningInstance"),
              QStringList({"Filter job", "Filter worker"}));
    // The registry hands out the general plug-in type; the permission belongs to the menu kind,
    // hence the cast and the check that it succeeded.
    auto shove =
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(m->plugin("menu", "job", "Shove"));
    ASSERT_TRUE(shove);
    EXPECT_EQ(shove->permission(), "admin");
    EXPECT_EQ(
        std::dynamic_pointer_cast<plugin::pack::MenuPlugin>(m->plugin("menu", "job", "Remove"))
            ->permission(),
        "remove");
    EXPECT_EQ(m->plugin("menu", "job", "Remove")->group(), QString());

    // Without administrator rights the worker list keeps only two entries.
    setAdministrator(false);
    // The sets are made anew under the changed flag. Ban, reboot and shut down disappear from the
    // list of five, which leaves the lock and the ping.
    makeManager();
    EXPECT_EQ(m->pluginNames("menu", "host"), QStringList({"Partially lock", "Ping"}));
}

// Runs three commands through the same steps: question, order, status text, and the message as the
// farm received it. One job is named by its id, several are counted, so {1003} gives "Remove job
// 1003" and three ids give "Interrupt 3 jobs".
TEST_F(InternalActionsTest, JobCommandsAskThenReachTheFarm) {
    struct Case {
        QString name;
        QList<int> ids;
        QString title;
        QString text;
        // The number under which the farm files the command. It serves both to find the message
        // and to check the action it carries.
        int action;
    };
    // The ids for Interrupt are out of order on purpose: the comparison further down then proves
    // that the command keeps the order of the selection and does not sort it.
    const std::vector<Case> cases = {
        {"Remove", {1003}, "Remove job", "Remove job 1003", 201},
        {"Interrupt", {1005, 1001, 1004}, "Interrupt jobs", "Interrupt 3 jobs", 208},
        {"Shove", {1006, 1007}, "Shove jobs", "Shove 2 jobs", 225},
    };
    for (const Case& c : cases) {
        window_->jobs.clear();
        for (int id : c.ids) {
            window_->selectJob(id, "pending", "someone");
        }
        boxes_.seen.clear();
        boxes_.press(QMessageBox::Yes);
        runAndWait("job", c.name);
        ASSERT_FALSE(boxes_.seen.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(boxes_.seen.first().title, c.title);
        EXPECT_EQ(boxes_.seen.first().text, c.text);
        EXPECT_TRUE(boxes_.seen.first().checkBox);
        // The first box is the question. A second one would be the warning that follows a failed
        // order, so a count of one also means that no failure was shown.
        EXPECT_EQ(boxes_.seen.size(), 1) << "no warning after success";
        ASSERT_FALSE(outcomes_.isEmpty());
        EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
        // The outcome is told and the busy cursor of the order is gone.
        EXPECT_EQ(window_->statusBar()->currentMessage(), c.text + ": done");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        auto lock = sim().lock();
        // The pointer leads into the farm's own records, so the lock taken above is held until the
        // end of this round. It is released before the next round runs its command.
        const VnCommand* sent = sim().ext<CommandFarm>().last<VnCommand>(c.action);
        ASSERT_NE(sent, nullptr) << c.name.toStdString();
        EXPECT_EQ(sent->action(), c.action);
        EXPECT_EQ(sent->restrictions(), 0);
        std::vector<int> ids;
        for (int i = 0; i < sent->jobids().length(); ++i) {
            ids.push_back(sent->jobids().get(i)->id());
        }
        EXPECT_EQ(ids, std::vector<int>(c.ids.begin(), c.ids.end())) << c.name.toStdString();
    }
    // Looked at after the loop: job 1003 was removed in the first round, and the later commands
    // name other jobs.
    auto lock = sim().lock();
    EXPECT_EQ(sim().state().findJob(1003), nullptr) << "removed from the farm";
}

// Follows the question through its three answers: No, Yes with the box ticked, and no question at
// all. The steps build on each other, since the choice stored by the second is what the third
// relies on.
TEST_F(InternalActionsTest, NoSendsNothingAndTheSwitchedOffQuestionIsNotAsked) {
    window_->selectJob(1002, "pending", "someone");
    boxes_.press(QMessageBox::No);
    m->runAction("menu", "job", "Shove");
    // There is no event to wait for when nothing should happen, so the loop spins for a fixed time
    // in which a wrongly sent command would arrive.
    vntest::spinFor(300);
    EXPECT_EQ(received(225), 0);
    EXPECT_TRUE(outcomes_.isEmpty());

    // Ticked once: stored as false, and the next shove goes without asking.
    boxes_.press(QMessageBox::Yes, true);
    runAndWait("job", "Shove");
    EXPECT_EQ(received(225), 1);
    // The default given here is true, so a key that was not stored would read as true and fail the
    // check. The false can come from the store alone.
    EXPECT_FALSE(config::InternalConfigManager::settings(false)
                     ->value("showDialog/VORNUI_SHOVE_JOB", true)
                     .toBool());
    boxes_.seen.clear();
    // No answer is planned for this run. If the question did appear, it would be recorded in seen.
    runAndWait("job", "Shove");
    EXPECT_EQ(received(225), 2);
    // The text after the check is evaluated on failure alone, so first() is not called on an empty
    // list when the check passes.
    EXPECT_TRUE(boxes_.seen.isEmpty()) << boxes_.seen.first().title.toStdString();
    // The other commands keep their own questions.
    boxes_.press(QMessageBox::No);
    m->runAction("menu", "job", "Remove");
    vntest::spinFor(100);
    ASSERT_EQ(boxes_.seen.size(), 1);
    EXPECT_EQ(boxes_.seen.first().title, "Remove job");
}

// Goes through three kinds of failure: jobs refused one by one, a conversation the farm breaks
// off, and a farm that is stopped. The stopped farm has to come last, because nothing in this test
// starts it again.
TEST_F(InternalActionsTest, FailuresAreShownWithTheFarmsReasons) {
    // Jobs the user may not touch, and one the farm does not have.
    {
        auto lock = sim().lock();
        // Without the farm's grant, ownership decides. Job 1001 now belongs to the user and is
        // accepted, 1002 belongs to somebody else and is refused, and 99999 does not exist. The
        // last argument of selectJob fills the window's selection; the farm goes by its own
        // records.
        sim().ext<CommandFarm>().revokeAdmin(me_);
        sim().state().findJob(1001)->user(me_);
    }
    window_->selectJob(1001, "pending", "me");
    window_->selectJob(1002, "pending", "someone");
    window_->selectJob(99999, "pending", "someone");
    boxes_.press(QMessageBox::Yes);
    runAndWait("job", "Interrupt");
    // One question and one warning: the refusals of several jobs are gathered in a single box, not
    // shown job by job.
    ASSERT_EQ(boxes_.seen.size(), 2);
    const BoxWatcher::Seen warning = boxes_.seen.at(1);
    EXPECT_EQ(warning.title, "Could not interrupt jobs");
    EXPECT_EQ(warning.text, "Interrupt of jobs failed");
    EXPECT_TRUE(warning.informative.contains("Job 1002: access denied"))
        << warning.informative.toStdString();
    EXPECT_TRUE(warning.informative.contains("Job 99999")) << warning.informative.toStdString();
    EXPECT_FALSE(warning.informative.contains("Job 1001")) << warning.informative.toStdString();

    // The status bar tells the refusal too, with the farm's first reason.
    const QString status = window_->statusBar()->currentMessage();
    // Two jobs failed, so the status names the first and counts the remaining one. The start of
    // the line leaves the id open and does not depend on which of the two comes first.
    EXPECT_TRUE(status.startsWith("Could not interrupt jobs: Job ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("(and 1 more)")) << status.toStdString();

    // A farm that fails the conversation: one job, the singular texts.
    window_->jobs.clear();
    window_->selectJob(1001, "pending", "me");
    // The forced reply stays in effect until normalReplies is called, which happens after
    // runAndWait, so it covers the whole order.
    sim().forceReply(FarmSim::kFail);
    boxes_.seen.clear();
    boxes_.press(QMessageBox::Yes);
    runAndWait("job", "Remove");
    sim().normalReplies();
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(1).title, "Could not remove job");
    EXPECT_EQ(boxes_.seen.at(1).text, "Remove of job failed");
    EXPECT_FALSE(boxes_.seen.at(1).informative.isEmpty());
    // Here sent is false because the conversation itself failed. Refusals of single jobs are
    // different: as the test of a refused Prioritize shows, sent is then true although the outcome
    // counts as failed.
    EXPECT_FALSE(outcomes_.last().sent);

    // No farm at all.
    farm_->sim().stop();
    // Job 1001 is still selected from the step before, so the same singular texts are expected.
    boxes_.seen.clear();
    boxes_.press(QMessageBox::Yes);
    runAndWait("job", "Remove");
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(1).title, "Could not remove job");
    EXPECT_FALSE(boxes_.seen.at(1).informative.isEmpty());
}

// Runs one job command and one worker order against a farm that answers in its older message
// forms, because the two travel as different message types. The farm belongs to this test, so the
// switch need not be turned back.
TEST_F(InternalActionsTest, OldPeersAnswerCommandsAndOrdersInTheirForms) {
    sim().oldForms(true);
    window_->selectJob(1004, "pending", "someone");
    boxes_.press(QMessageBox::Yes);
    runAndWait("job", "Interrupt");
    EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
    EXPECT_EQ(received(208), 1);

    window_->selectWorker("render02", "active");
    boxes_.press(QMessageBox::Yes);
    runAndWait("host", "Reboot host");
    EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
    auto lock = sim().lock();
    // An outcome without failure could come from a misread answer. The worker's state on the farm
    // shows that the reboot was carried out there.
    EXPECT_TRUE(sim().state().findHost(VnString("render02"))->state().registering());
}

// The proposal must come from the farm: the window's selection is given no priority, while the
// farm holds 77 for job 1002, the first one selected. The accepted number must then reach both
// jobs.
TEST_F(InternalActionsTest, PrioritizeAsksWithTheFarmsPriorityAndSetsEveryJob) {
    {
        auto lock = sim().lock();
        sim().state().findJob(1002)->priority(77);
    }
    window_->selectJob(1002, "pending", "someone");
    window_->selectJob(1003, "pending", "someone");
    // These start outside the accepted range, so a dialog that never opened is noticed. The
    // planned function writes to them by reference and runs before the test body ends.
    int proposed = 0;
    int minimum = 0;
    int maximum = 0;
    boxes_.plan([&](QDialog* d) {
        // A failed assertion here leaves the planned function and not the test, so the dialog
        // would then be left without its accept.
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(input, nullptr);
        proposed = input->intValue();
        minimum = input->intMinimum();
        maximum = input->intMaximum();
        EXPECT_EQ(input->labelText(), "Priority:");
        input->setIntValue(42);
        input->accept();
    });
    m->runAction("menu", "job", "Prioritize");
    // Waits on the farm's own records instead of an outcome. The lock is taken and given back at
    // each look, which lets the farm work between two looks.
    EXPECT_TRUE(vntest::spinUntil(
        [&] {
            auto lock = sim().lock();
            return sim().state().findJob(1002)->priority() == 42 &&
                   sim().state().findJob(1003)->priority() == 42;
        },
        15000));
    EXPECT_EQ(proposed, 77);
    EXPECT_EQ(minimum, 1);
    EXPECT_EQ(maximum, 9999);
    ASSERT_FALSE(boxes_.seen.isEmpty());
    EXPECT_EQ(boxes_.seen.first().title, "Priority");

    // A job the farm does not know: 9999 is proposed; cancelling changes nothing.
    window_->jobs.clear();
    window_->selectJob(99999, "pending", "someone");
    // Zero marks that the dialog has not opened yet. The farm is asked for the priority before the
    // question appears, so the wait below ends when the planned function has stored a number.
    proposed = 0;
    boxes_.plan([&](QDialog* d) {
        proposed = qobject_cast<QInputDialog*>(d)->intValue();
        d->reject();
    });
    m->runAction("menu", "job", "Prioritize");
    EXPECT_TRUE(vntest::spinUntil([&] { return proposed != 0; }, 15000));
    EXPECT_EQ(proposed, 9999);
}

// The submission forms give priorities from 0 to 99999; the question's
// bounds are narrower. A job outside them is offered at its own priority,
// and OK without an edit leaves it there.
TEST_F(InternalActionsTest, PrioritizeOffersAPriorityOutsideItsBoundsAsItIs) {
    // One value below the lower bound of 1, one just above the upper bound of 9999, and the top of
    // what the forms allow.
    for (const int priority : {0, 10000, 99999}) {
        SCOPED_TRACE(priority);
        {
            auto lock = sim().lock();
            sim().state().findJob(1002)->priority(priority);
        }
        window_->jobs.clear();
        window_->selectJob(1002, "pending", "someone");
        // Zero is a real priority in this test, so minus one stands for a dialog that was not
        // shown.
        int proposed = -1;
        boxes_.plan([&](QDialog* d) {
            proposed = qobject_cast<QInputDialog*>(d)->intValue();
            d->accept();
        });
        // OK without an edit still sends an order, so there is an outcome to wait for even though
        // the number stays the same.
        const int before = outcomes_.size();
        m->runAction("menu", "job", "Prioritize");
        ASSERT_TRUE(vntest::spinUntil([&] { return outcomes_.size() > before; }, 15000));
        EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
        EXPECT_EQ(proposed, priority);
        auto lock = sim().lock();
        EXPECT_EQ(sim().state().findJob(1002)->priority(), priority);
    }
}

// Checks a partly refused change. The farm carries out what it may, the refused job is named with
// its reason, and nothing is rolled back. The second half repeats the entry against a stopped
// farm.
TEST_F(InternalActionsTest, APrioritizeTheFarmRefusesIsShownWithTheFarmsReason) {
    // Not an administrator: the user's own job changes, another's does not.
    {
        auto lock = sim().lock();
        sim().ext<CommandFarm>().revokeAdmin(me_);
        sim().state().findJob(1001)->user(me_);
        sim().state().findJob(1001)->priority(10);
        sim().state().findJob(1002)->priority(20);
    }
    window_->selectJob(1001, "pending", "me");
    window_->selectJob(1002, "pending", "someone");
    boxes_.plan([](QDialog* d) {
        qobject_cast<QInputDialog*>(d)->setIntValue(500);
        d->accept();
    });
    const int before = outcomes_.size();
    m->runAction("menu", "job", "Prioritize");
    ASSERT_TRUE(vntest::spinUntil([&] { return outcomes_.size() > before; }, 15000));
    vntest::spinFor(50);
    // Both are true together: the farm took and answered the request, but at least one job in it
    // was refused.
    EXPECT_TRUE(outcomes_.last().sent);
    EXPECT_TRUE(outcomes_.last().failed());
    ASSERT_EQ(boxes_.seen.size(), 2) << "the question, then the warning";
    const BoxWatcher::Seen warning = boxes_.seen.at(1);
    // The plural follows the number of jobs selected, which is two, and not the number refused,
    // which is one.
    EXPECT_EQ(warning.title, "Could not prioritize jobs");
    EXPECT_EQ(warning.text, "Prioritize of jobs failed");
    EXPECT_TRUE(warning.informative.contains("Job 1002: access denied"))
        << warning.informative.toStdString();
    EXPECT_FALSE(warning.informative.contains("Job 1001")) << warning.informative.toStdString();
    // With a single refusal there is nothing more to count, so the text ends after the reason,
    // unlike the interrupt of three jobs where two failed.
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              "Could not prioritize jobs: Job 1002: access denied");
    {
        auto lock = sim().lock();
        // The accepted job keeps its new priority of 500 although the order as a whole is reported
        // as failed; the refused one stays at 20.
        EXPECT_EQ(sim().state().findJob(1001)->priority(), 500);
        EXPECT_EQ(sim().state().findJob(1002)->priority(), 20);
    }
    const QString log = plugintest::logOf("WARNING").messages().join("\n");
    EXPECT_TRUE(log.contains("Prioritize of jobs failed")) << log.toStdString();

    // No farm at all: the client's reason.
    window_->jobs.clear();
    window_->selectJob(1001, "pending", "me");
    farm_->sim().stop();
    boxes_.seen.clear();
    boxes_.plan([](QDialog* d) { d->accept(); });
    const int next = outcomes_.size();
    m->runAction("menu", "job", "Prioritize");
    // The limit is longer than elsewhere: both the look-up of the priority and the change itself
    // meet a farm that no longer answers. The question is still asked after the failed look-up,
    // hence two boxes again.
    ASSERT_TRUE(vntest::spinUntil([&] { return outcomes_.size() > next; }, 30000));
    vntest::spinFor(50);
    EXPECT_FALSE(outcomes_.last().sent);
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(1).title, "Could not prioritize job");
    EXPECT_FALSE(boxes_.seen.at(1).informative.isEmpty());
}

// These entries act on the window alone, so there is no farm order to wait for. The window records
// each filter text and counts the copies, and both are there as soon as runAction returns.
TEST_F(InternalActionsTest, WindowEntriesFilterAndCopy) {
    // The first selected id becomes the filter text; the others are left out.
    window_->selectJob(17, "running", "x");
    window_->selectJob(42, "running", "x");
    m->runAction("menu", "job", "Filter by PGRP");
    EXPECT_EQ(window_->jobFilters, QStringList({"17"}));
    window_->jobs.clear();
    window_->selectJob(1012, "running", "x");
    m->runAction("menu", "job", "Filter by PGRP");
    EXPECT_EQ(window_->jobFilters.last(), "1012");
    m->runAction("menu", "job", "Copy IDs to clipboard");
    EXPECT_EQ(window_->clipboardCopies, 1);
}

TEST_F(InternalActionsTest, LogDirectoriesAreOfferedWhenOneIsReachable) {
    using plugin::internal::util::jobLogDirectory;
    // The folder between job and id is the id rounded down to a whole thousand: 999 gives 0, 1000
    // gives 1000, and 12345 gives 12 times 1000, which is 12000.
    EXPECT_EQ(jobLogDirectory("/farm/logs", 999), "/farm/logs/job/0/999");
    EXPECT_EQ(jobLogDirectory("/farm/logs", 1000), "/farm/logs/job/1000/1000");
    EXPECT_EQ(jobLogDirectory("/farm/logs", 12345), "/farm/logs/job/12000/12345");

    // Job 5 stays without a directory throughout, while job 6 gets one below. One directory among
    // the selected jobs is enough to enable both entries.
    window_->selectJob(5, "complete", "x");
    window_->selectJob(6, "complete", "x");
    auto open = m->plugin("menu", "job", "Open log directory");
    auto zip = m->plugin("menu", "job", "Zip log directory");
    open->updateEnabled({}, {});
    EXPECT_FALSE(open->enabled());
    ASSERT_TRUE(QDir().mkpath(jobLogDirectory(logRoot_, 6)));
    QFile log(jobLogDirectory(logRoot_, 6) + "/stdout.log");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("frame 1 done\n");
    log.close();
    open->updateEnabled({}, {});
    zip->updateEnabled({}, {});
    EXPECT_TRUE(open->enabled());
    EXPECT_TRUE(zip->enabled());

    // A folder dialog per job, one after the other.
    boxes_.seen.clear();
    m->runAction("menu", "job", "Open log directory");
    // Both dialogs are on record when runAction returns, so nothing is waited for here, and job 5
    // gets one although its directory is missing. The archives further down are made in the
    // background and do need a wait.
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(0).className, "QFileDialog");

    // Archives on the desktop, the desktop folder shown after each one
    // made; job 5 has no log directory to archive, which is told.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Stops the test before it writes or deletes anything if the desktop folder lies outside the
    // home directory.
    ASSERT_TRUE(desktop.startsWith(QDir::homePath()));
    boxes_.seen.clear();
    m->runAction("menu", "job", "Zip log directory");
    EXPECT_TRUE(vntest::spinUntil([&] { return boxes_.seen.size() >= 2; }, 15000));
    vntest::spinFor(100);
    ASSERT_EQ(boxes_.seen.size(), 2);
    // The jobs are archived side by side: either may be told first.
    const int told = boxes_.seen.at(0).className == "QFileDialog" ? 1 : 0;
    EXPECT_EQ(boxes_.seen.at(told).text, "The logs of job 5 could not be archived.");
    EXPECT_TRUE(boxes_.seen.at(told).informative.contains("does not exist"))
        << boxes_.seen.at(told).informative.toStdString();
    EXPECT_EQ(boxes_.seen.at(1 - told).className, "QFileDialog");
    EXPECT_TRUE(QFileInfo(desktop + "/6_logs.zip").isFile());
    EXPECT_FALSE(QFileInfo::exists(desktop + "/5_logs.zip"));
    // Hidden files are listed too, so a partly written archive under a dotted name would be
    // noticed as well.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList{"6_logs.zip"});
    QFile::remove(desktop + "/6_logs.zip");
}

// A right click on a large selection looks for the log directories of a
// few jobs only, whichever of them has one: each look is a disk access on
// the GUI thread, and one per selected job froze the menu for seconds.
TEST_F(InternalActionsTest, LogDirectoryEntriesLookAtFewJobsOfALargeSelection) {
    // Far more jobs than may be looked at. The test counts looks instead of measuring time, which
    // keeps it independent of the speed of the machine.
    constexpr int kSelected = 20000;
    window_->jobs.clear();
    for (int id = 1; id <= kSelected; ++id) {
        window_->selectJob(id, "complete", "x");
    }
    struct Case {
        int withFolder;  // the one job whose folder is there, 0: none
        bool offered;
    };
    // The case with job 3 shows that the search does not stop at the first job when that one has
    // no directory.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        SCOPED_TRACE(c.withFolder);
        int probes = 0;
        // Without a folder this is an empty string, which equals none of the directories asked
        // about, so each look answers no.
        const QString folder = c.withFolder > 0
                                   ? plugin::internal::util::jobLogDirectory(logRoot_, c.withFolder)
                                   : QString();
        // Takes the place of the look at the disk and counts the calls. It refers to locals of
        // this round, so it is taken out again right after the refresh.
        plugin::internal::util::setLogDirectoryProbe([&](const QString& directory) {
            ++probes;
            return directory == folder;
        });
        QMenu menu;
        m->refreshMenu("job", &menu, {"complete"}, {"x"});
        plugin::internal::util::setLogDirectoryProbe({});
        // The limit covers the whole refresh of the menu, with both log entries together, and not
        // each entry by itself.
        EXPECT_LE(probes, 16);
        for (const char* name : {"Open log directory", "Zip log directory"}) {
            EXPECT_EQ(m->plugin("menu", "job", name)->enabled(), c.offered) << name;
        }
    }
    window_->jobs.clear();
}

// Checks that an archive is replaced as a whole or not at all. The first run is made to fail after
// one member, the second has room again, and the same file is compared after each.
TEST_F(InternalActionsTest, AZipThatCannotBeWrittenWholeKeepsTheEarlierArchiveAndSaysSo) {
    using plugin::internal::util::jobLogDirectory;
    window_->selectJob(7, "complete", "x");
    const QString logs = jobLogDirectory(logRoot_, 7);
    ASSERT_TRUE(QDir().mkpath(logs));
    // Eleven files of 4096 bytes, each filled with its own letter. The number returns at the end,
    // where the finished archive must hold eleven logs.
    for (int i = 0; i < 11; ++i) {
        QFile log(QStringLiteral("%1/task_%2.log").arg(logs).arg(i));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(QByteArray(4096, 'a' + i));
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_TRUE(desktop.startsWith(QDir::homePath()));
    ASSERT_TRUE(QDir().mkpath(desktop));
    const QString archive = desktop + "/7_logs.zip";
    // These bytes need not form a real archive. They are compared as they stand, so a single
    // changed byte would show.
    const QByteArray earlier("the user's earlier archive");
    {
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    // The disk fills after the first member, as a full disk does: every
    // later write fails with ENOSPC.
    plugintest::runPython(
        "import errno, zipfile\n"
        "_vn_real_write = zipfile.ZipFile.write\n"
        "def _vn_full_disk_write(self, *args, **kwargs):\n"
        "    if len(self.namelist()) >= 1:\n"
        "        raise OSError(errno.ENOSPC, 'No space left on device')\n"
        "    return _vn_real_write(self, *args, **kwargs)\n"
        "zipfile.ZipFile.write = _vn_full_disk_write\n");
    boxes_.seen.clear();
    m->runAction("menu", "job", "Zip log directory");
    const bool told = vntest::spinUntil([&] { return !boxes_.seen.isEmpty(); }, 15000);
    // The patch is undone before the result of the wait is checked. A failed ASSERT leaves the
    // test at once, and the broken write function would stay in the interpreter for the tests that
    // follow.
    plugintest::runPython("zipfile.ZipFile.write = _vn_real_write\n");
    ASSERT_TRUE(told);
    vntest::spinFor(100);
    ASSERT_EQ(boxes_.seen.size(), 1) << "the desktop folder opened on a failure";
    EXPECT_EQ(boxes_.seen.at(0).className, "QMessageBox");
    EXPECT_EQ(boxes_.seen.at(0).text, "The logs of job 7 could not be archived.");
    EXPECT_TRUE(boxes_.seen.at(0).informative.contains("No space left on device"))
        << boxes_.seen.at(0).informative.toStdString();
    EXPECT_TRUE(boxes_.seen.at(0).informative.contains("The earlier archive"))
        << boxes_.seen.at(0).informative.toStdString();
    QFile kept(archive);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier);
    // No cut archive is left beside it.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden), QStringList{"7_logs.zip"});

    // With room again the archive is made whole and takes the earlier
    // one's place.
    boxes_.seen.clear();
    m->runAction("menu", "job", "Zip log directory");
    ASSERT_TRUE(vntest::spinUntil([&] { return !boxes_.seen.isEmpty(); }, 15000));
    EXPECT_EQ(boxes_.seen.at(0).className, "QFileDialog");
    plugintest::mainContext().addVariable("_vn_archive", archive);
    plugintest::runPython(
        "import zipfile\n"
        "with zipfile.ZipFile(_vn_archive) as _z:\n"
        "    _vn_members = len([n for n in _z.namelist() if n.endswith('.log')])\n"
        "    _vn_sound = _z.testzip() is None\n");
    // Names ending in .log are counted, so entries for folders do not disturb the number. testzip
    // reads each member, compares its checksum and gives None when it finds no bad one.
    EXPECT_EQ(plugintest::mainContext().getVariable("_vn_members").toInt(), 11);
    EXPECT_TRUE(plugintest::mainContext().getVariable("_vn_sound").toBool());
    // The other archive test compares the full list of files on the desktop, so an archive left
    // behind could upset it.
    QFile::remove(archive);
}

// The test stops at the opened form. Nothing is submitted, so there is no order to wait for and a
// fixed spin takes the place of runAndWait.
TEST_F(InternalActionsTest, ModifyJobOpensTheModifyRoad) {
    window_->selectJob(1001, "pending", "someone");
    m->runAction("menu", "job", "Modify Job");
    vntest::spinFor(100);
    ASSERT_FALSE(boxes_.seen.isEmpty());
    // The farm's job type has no plug-in of its own: the generic form opens
    // to modify the job.
    EXPECT_EQ(boxes_.seen.first().className, "ui::SubmissionView");
}

// Takes reboot, shut down and ban through question, order, status text and effect on the farm.
// Workers are used up on the way: a banned one is gone from the farm, so the steps pick their
// names with care.
TEST_F(InternalActionsTest, WorkerOrdersAskUnlessToldNotToAndNameTheirWorkers) {
    const std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings(false);
    // A choice stored earlier would suppress the question this test waits for, so the three keys
    // are cleared first.
    for (const char* key : {"showDialog/VORNUI_HOST_REBOOT", "showDialog/VORNUI_HOST_SHUT_DOWN",
                            "showDialog/VORNUI_HOST_BAN"}) {
        settings->remove(key);
    }
    window_->selectWorker("render01", "active");
    window_->selectWorker("render02", "active");
    boxes_.press(QMessageBox::Yes);
    runAndWait("host", "Reboot host");
    ASSERT_FALSE(boxes_.seen.isEmpty());
    EXPECT_EQ(boxes_.seen.first().title, "Reboot host(s)?");
    EXPECT_EQ(boxes_.seen.first().text, "Rebooting host(s) render01, render02");
    EXPECT_EQ(boxes_.seen.first().informative, "Are you sure you want to reboot these host(s)?");
    // The user may choose not to be asked again.
    EXPECT_TRUE(boxes_.seen.first().checkBox);
    EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
    // Told as the job orders are.
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Rebooting host(s) render01, render02: done");
    // The messages are compared whole, as contains on a list of strings matches complete entries
    // and not parts of them.
    const QStringList verbose = plugintest::logOf("VERBOSE").messages();
    EXPECT_TRUE(verbose.contains("Will reboot")) << verbose.join('|').toStdString();
    EXPECT_TRUE(verbose.contains("Rebooted render01")) << verbose.join('|').toStdString();
    {
        auto lock = sim().lock();
        // The order carries one filter on the name, with one field for each worker in the order of
        // the selection, so the second field is render02. That render03 is left alone shows that
        // the filter really limits the order.
        const VnOrder* sent = sim().ext<CommandFarm>().last<VnOrder>(1030);
        ASSERT_NE(sent, nullptr);
        ASSERT_EQ(sent->filters().length(), 1);
        EXPECT_EQ(sent->filters().get(0)->name().str(), "name");
        ASSERT_EQ(sent->filters().get(0)->fields().length(), 2);
        EXPECT_EQ(sent->filters().get(0)->fields().get(1)->value().str(), "render02");
        EXPECT_TRUE(sim().state().findHost(VnString("render01"))->state().registering());
        EXPECT_TRUE(sim().state().findHost(VnString("render02"))->state().registering());
        EXPECT_FALSE(sim().state().findHost(VnString("render03"))->state().registering());
    }

    window_->workers.clear();
    window_->selectWorker("render03", "active");
    boxes_.seen.clear();
    boxes_.press(QMessageBox::No);
    m->runAction("menu", "host", "Shut down host");
    vntest::spinFor(200);
    // No is tried first, while the count for this tag is still zero, so the check needs no earlier
    // number to compare with.
    EXPECT_EQ(received(1031), 0);
    // Cleared again so that first() below is the question answered with Yes and not the one
    // answered with No.
    boxes_.seen.clear();
    boxes_.press(QMessageBox::Yes);
    runAndWait("host", "Shut down host");
    EXPECT_EQ(boxes_.seen.first().text, "Shuting host(s) render03 down");
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Shuting host(s) render03 down: done");
    {
        auto lock = sim().lock();
        EXPECT_TRUE(sim().state().findHost(VnString("render03"))->state().down());
    }

    // Ban drops the worker records.
    window_->workers.clear();
    window_->selectWorker("render04", "active");
    boxes_.seen.clear();
    boxes_.press(QMessageBox::Yes);
    runAndWait("host", "Ban host");
    EXPECT_EQ(boxes_.seen.first().title, "Ban host(s)?");
    EXPECT_EQ(boxes_.seen.first().text, "Banning host(s) render04");
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Banning host(s) render04: done");
    {
        auto lock = sim().lock();
        EXPECT_EQ(sim().state().findHost(VnString("render04")), nullptr);
    }

    // Told not to ask for its key, the order goes without a question.
    settings->setValue("showDialog/VORNUI_HOST_BAN", false);
    window_->workers.clear();
    // This worker was shut down above, but its record is still on the farm, so the ban can be seen
    // to remove it.
    window_->selectWorker("render03", "active");
    boxes_.seen.clear();
    runAndWait("host", "Ban host");
    EXPECT_TRUE(boxes_.seen.isEmpty());
    {
        auto lock = sim().lock();
        EXPECT_EQ(sim().state().findHost(VnString("render03")), nullptr);
    }
    // This key is not among those TearDown removes. Left at false, it would silence the ban
    // question in later tests.
    settings->remove("showDialog/VORNUI_HOST_BAN");
}

// Each order that ends a worker's work keeps the choice not to be asked
// again under its own key: ticked for one, the other two still ask.
TEST_F(InternalActionsTest, EachWorkerOrderStoresItsOwnChoiceNotToBeAsked) {
    // The two lists run in parallel: the key at an index belongs to the entry at the same index.
    const QStringList keys{"showDialog/VORNUI_HOST_REBOOT", "showDialog/VORNUI_HOST_SHUT_DOWN",
                           "showDialog/VORNUI_HOST_BAN"};
    const QStringList entries{"Reboot host", "Shut down host", "Ban host"};
    const std::shared_ptr<QSettings> settings = config::InternalConfigManager::settings(false);
    window_->selectWorker("render01", "active");
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries.at(i).toStdString());
        // All three keys are cleared at the start of each round, so a choice stored in an earlier
        // round cannot be taken for one made in this one.
        for (const QString& key : keys) {
            settings->remove(key);
        }
        boxes_.seen.clear();
        // Ticked, then No: nothing is sent, the choice is kept.
        boxes_.press(QMessageBox::No, true);
        m->runAction("menu", "host", entries.at(i));
        ASSERT_TRUE(vntest::spinUntil([&] { return !boxes_.seen.isEmpty(); }, 5000));
        EXPECT_TRUE(boxes_.seen.first().checkBox);
        for (int k = 0; k < keys.size(); ++k) {
            // Exactly one key may exist after the click. In the second round, for example, the
            // shut down key is there while those for reboot and ban are not.
            EXPECT_EQ(settings->contains(keys.at(k)), k == i) << keys.at(k).toStdString();
        }
        EXPECT_FALSE(settings->value(keys.at(i), true).toBool());
    }
    for (const QString& key : keys) {
        settings->remove(key);
    }
    // One wait after the loop serves all three rounds: an order sent by mistake in any of them
    // would have been reported by then.
    vntest::spinFor(100);
    EXPECT_TRUE(outcomes_.isEmpty()) << "No sends no order";
}

// Covers a worker the farm does not have and a user without rights. One missing worker is enough
// for the whole order to count as failed.
TEST_F(InternalActionsTest, FailedWorkerOrdersSayWhichWorkersAndWhy) {
    window_->selectWorker("render01", "active");
    window_->selectWorker("ghost", "active");
    boxes_.press(QMessageBox::Yes);
    runAndWait("host", "Reboot host");
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(1).title, "Could not reboot host(s)");
    // The text is compared in full, so it also proves that render01, which was reached, is not
    // listed among the failures.
    EXPECT_EQ(boxes_.seen.at(1).informative, "Worker ghost: not reached");

    // Refused: the user administers nothing on this farm.
    {
        auto lock = sim().lock();
        sim().ext<CommandFarm>().revokeAdmin(me_);
    }
    // Both workers are still selected, and ghost would fail in any case. The check therefore looks
    // for the refusal within the text and does not compare it whole.
    for (const char* entry : {"Ban host", "Shut down host"}) {
        boxes_.seen.clear();
        boxes_.press(QMessageBox::Yes);
        runAndWait("host", entry);
        ASSERT_EQ(boxes_.seen.size(), 2) << entry;
        EXPECT_TRUE(boxes_.seen.at(1).informative.contains("access denied"))
            << boxes_.seen.at(1).informative.toStdString();
    }
}

// Walks through what orderIsSafe accepts: a filter on the name with at least one value that is not
// empty. No filter, a filter without values, an empty value and a filter on the address are each
// turned down.
TEST_F(InternalActionsTest, OrderSafety) {
    using plugin::internal::util::buildVnOrderFromHosts;
    using plugin::internal::util::orderIsSafe;
    VnOrder none;
    EXPECT_FALSE(orderIsSafe(none));
    VnOrder noValues;
    noValues.filters().push(new VnFilter(VnString("name")));
    EXPECT_FALSE(orderIsSafe(noValues));
    VnOrder blank;
    auto* f = new VnFilter(VnString("name"));
    f->fields().push(new VnField(VnString("")));
    blank.filters().push(f);
    EXPECT_FALSE(orderIsSafe(blank));
    VnOrder other;
    other.filters().push(new VnFilter(VnString("address"), VnString("12")));
    EXPECT_FALSE(orderIsSafe(other));
    // The filter is already in the order, which holds this same object, so the added value changes
    // the order too. One real name next to an empty one is enough.
    f->fields().push(new VnField(VnString("render01")));
    EXPECT_TRUE(orderIsSafe(blank));
    EXPECT_TRUE(orderIsSafe(buildVnOrderFromHosts({"a", "b"})));
    // An empty list of workers raises an error, so the caller gets no order that names nobody.
    EXPECT_THROW(buildVnOrderFromHosts({}), exception::VornUIError);
}

// Each worker gets a lock worked out from its own number of cores, so one setting in the dialog
// leads to different lock texts. A 1 marks a locked processor and a 0 a free one, counted from
// processor 0.
TEST_F(InternalActionsTest, PartialLockSendsEachWorkerItsOwnLock) {
    window_->selectWorker("render01", "active");
    window_->selectWorker("render02", "active");
    // The expected texts have one item per core set here, eight for the first worker and four for
    // the second.
    window_->workers[0]->cores = 8;
    window_->workers[1]->cores = 4;
    struct Case {
        // The object names under which the planned function finds the radio button and its number
        // field in the dialog.
        const char* radio;
        const char* spin;
        int value;
        std::string first;
        std::string second;
    };
    // Locking six gives processors 0 to 5 on eight cores and stops at four on four cores. Locking
    // all except six leaves 8 - 6 = 2 to lock on the first worker; on the second, 4 - 6 falls
    // below zero and counts as none.
    const std::vector<Case> cases = {
        {"lockSlotsRadio", "lockSlotsSpin", 6,
         "host.processor_0=1,host.processor_1=1,host.processor_2=1,host.processor_3=1,"
         "host.processor_4=1,host.processor_5=1,host.processor_6=0,host.processor_7=0",
         // Six asked of a worker of four: its four processors, nothing more.
         "host.processor_0=1,host.processor_1=1,host.processor_2=1,host.processor_3=1"},
        {"lockAllSlotsExceptRadio", "lockAllSlotsExceptSpin", 6,
         "host.processor_0=1,host.processor_1=1,host.processor_2=0,host.processor_3=0,"
         "host.processor_4=0,host.processor_5=0,host.processor_6=0,host.processor_7=0",
         "host.processor_0=0,host.processor_1=0,host.processor_2=0,host.processor_3=0"},
    };
    for (const Case& c : cases) {
        boxes_.plan([&c](QDialog* d) {
            auto* radio = d->findChild<QRadioButton*>(c.radio);
            auto* spin = d->findChild<QSpinBox*>(c.spin);
            ASSERT_NE(radio, nullptr) << c.radio;
            ASSERT_NE(spin, nullptr) << c.spin;
            radio->setChecked(true);
            spin->setValue(c.value);
            d->accept();
        });
        // One outcome stands for both workers although each receives its own lock, so the default
        // of one order is the right number to wait for.
        runAndWait("host", "Partially lock");
        EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
        EXPECT_EQ(window_->statusBar()->currentMessage(),
                  "Partial lock of host(s) render01, render02: done");
        auto lock = sim().lock();
        EXPECT_EQ(sim().state().findHost(VnString("render01"))->locks().str(), c.first) << c.radio;
        EXPECT_EQ(sim().state().findHost(VnString("render02"))->locks().str(), c.second) << c.radio;
    }
    // A worker the farm does not have is named in the warning.
    window_->workers[1]->name = "ghost";
    boxes_.seen.clear();
    boxes_.plan([](QDialog* d) { d->accept(); });
    runAndWait("host", "Partially lock");
    ASSERT_EQ(boxes_.seen.size(), 2);
    EXPECT_EQ(boxes_.seen.at(1).title, "Could not lock host(s)");
    EXPECT_EQ(boxes_.seen.at(1).informative, "Worker ghost: not reached");
    // Cancelled: nothing is sent.
    const int sent = received(1026);
    boxes_.plan([](QDialog* d) { d->reject(); });
    m->runAction("menu", "host", "Partially lock");
    vntest::spinFor(200);
    EXPECT_EQ(received(1026), sent);
}

// The lock goes to the workers selected when the menu opened, whatever the
// selection became before the click (a reload under the open menu): it
// went to the selection of the click, or to nobody without a word.
TEST_F(InternalActionsTest, PartialLockGoesToTheWorkersSelectedWhenItsMenuOpened) {
    struct Case {
        const char* what;
        QStringList atClick;  // the selection when the entry is clicked
    };
    const std::vector<Case> cases = {{"selection gone", {}}, {"another worker", {"render03"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->workers.clear();
        window_->selectWorker("render01", "active");
        window_->selectWorker("render02", "active");
        window_->workers[0]->cores = 2;
        window_->workers[1]->cores = 2;
        QMenu menu;
        // Refreshing the menu stands for opening it: at this moment the entry takes note of the
        // selected workers, before the selection is changed below.
        m->refreshMenu("host", &menu, {"active"}, {});
        window_->workers.clear();
        for (const QString& name : c.atClick) {
            window_->selectWorker(name, "active");
        }
        boxes_.plan([](QDialog* d) { d->accept(); });
        // The run follows a selection that is empty or names render03, yet the status must list
        // the two workers noted when the menu was refreshed.
        runAndWait("host", "Partially lock");
        ASSERT_FALSE(outcomes_.isEmpty());
        EXPECT_FALSE(outcomes_.last().failed()) << outcomes_.last().details().toStdString();
        EXPECT_EQ(window_->statusBar()->currentMessage(),
                  "Partial lock of host(s) render01, render02: done");
    }
    // A menu closed without a click leaves its workers behind: a later run
    // without an opening locks the selection of its time.
    window_->workers.clear();
    window_->selectWorker("render01", "active");
    QMenu menu;
    m->refreshMenu("host", &menu, {"active"}, {});
    // The menu is really shown and hidden here, since its closing is what makes the entry forget
    // the noted workers. The short spins let the events of opening and closing be handled.
    menu.popup(QPoint(0, 0));
    vntest::spinFor(50);
    menu.hide();
    vntest::spinFor(50);
    window_->workers.clear();
    window_->selectWorker("render02", "active");
    boxes_.plan([](QDialog* d) { d->accept(); });
    runAndWait("host", "Partially lock");
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Partial lock of host(s) render02: done");
    // A click in the open menu, which closes it first, still locks those.
    window_->workers.clear();
    window_->selectWorker("render01", "active");
    m->refreshMenu("host", &menu, {"active"}, {});
    menu.popup(QPoint(0, 0));
    // The menu must be on the screen before the click, or the position of the entry in it would
    // not be settled.
    ASSERT_TRUE(vntest::spinUntil([&] { return menu.isVisible(); }, 2000));
    // The selection is emptied while the menu is open, so the name in the status can come from
    // nowhere but the opening.
    window_->workers.clear();
    QAction* lock = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->text() == QLatin1String("Partially lock")) {
            lock = action;
        }
    }
    ASSERT_NE(lock, nullptr);
    boxes_.plan([](QDialog* d) { d->accept(); });
    const int before = outcomes_.size();
    // A real click is needed, because it closes the menu before the action runs. Triggering the
    // action directly would skip the closing, and with it the moment at which the noted workers
    // could be lost too early.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(lock).center());
    EXPECT_TRUE(vntest::spinUntil([&] { return outcomes_.size() > before; }, 15000));
    EXPECT_EQ(window_->statusBar()->currentMessage(), "Partial lock of host(s) render01: done");
}

TEST_F(InternalActionsTest, PingOpensThePingDialogForTheSelection) {
    window_->selectWorker("render01", "active");
    m->runAction("menu", "host", "Ping");
    ASSERT_EQ(boxes_.seen.size(), 1);
    EXPECT_EQ(boxes_.seen.first().className, "ui::dialog::PingResultDialog");
}

// Select worker is enabled when the selection names exactly one host and that name is not empty.
// The second half checks the same rule on a copy of the entry in another context, and then the two
// filters of that context.
TEST_F(InternalActionsTest, InstanceEntriesFollowTheWindowsSelection) {
    auto select = m->plugin("menu", "instance", "Select worker");
    struct Case {
        QStringList hosts;
        bool enabled;
    };
    // The enabled case has to be the last one: it leaves render07 as the selected host, which the
    // run after the loop needs.
    for (const Case& c : std::vector<Case>{
             {{"render01", "render02"}, false}, {{""}, false}, {{}, false}, {{"render07"}, true}}) {
        window_->instanceHosts = c.hosts;
        select->updateEnabled();
        EXPECT_EQ(select->enabled(), c.enabled) << c.hosts.join(',').toStdString();
    }
    m->runAction("menu", "instance", "Select worker");
    EXPECT_EQ(window_->workerSelections, 1);
    // The running-instances menu offers a copy that keeps its rule and its run.
    m->addPluginContextAlias("menu", "instance", "runningInstance");
    auto copy = m->plugin("menu", "runningInstance", "Select worker");
    // The copy must be an object of its own, because the two menus switch their entries on and off
    // separately.
    ASSERT_NE(copy.get(), select.get());
    window_->instanceHosts = QStringList{"render01", "render02"};
    copy->updateEnabled();
    EXPECT_FALSE(copy->enabled());
    window_->instanceHosts = QStringList{"render07"};
    copy->updateEnabled();
    EXPECT_TRUE(copy->enabled());
    m->runAction("menu", "runningInstance", "Select worker");
    // The count goes from one to two, so the copy performs the same action on the window and is
    // not just a label.
    EXPECT_EQ(window_->workerSelections, 2);

    // Filters of the running-instances list: the first instance only.
    m->runAction("menu", "runningInstance", "Filter job");
    m->runAction("menu", "runningInstance", "Filter worker");
    EXPECT_TRUE(window_->jobFilters.isEmpty());
    EXPECT_TRUE(window_->workerFilters.isEmpty());
    type::VornSubJob a;
    a.pid = 512;
    a.host = "render07";
    type::VornSubJob b;
    b.pid = 600;
    b.host = "render09";
    // Two instances are given so that the check can tell the first from the rest: neither 600 nor
    // render09 may appear in a filter.
    window_->runningInstances = {a, b};
    m->runAction("menu", "runningInstance", "Filter job");
    m->runAction("menu", "runningInstance", "Filter worker");
    EXPECT_EQ(window_->jobFilters, QStringList({"id:==512"}));
    // The worker's name as a whole: the name alone is also found in
    // render070 or a worker of the group render07.
    EXPECT_EQ(window_->workerFilters, QStringList({"name:==render07"}));
}

// Takes the way through the menu itself instead of running an entry by its name: the refresh fills
// the menu, and the action found there by its label must lead to the same order.
TEST_F(InternalActionsTest, TheJobMenuOffersTheEntriesAndRunsOne) {
    window_->selectJob(1008, "pending", "someone");
    QMenu menu;
    m->refreshMenu("job", &menu, {"pending"}, {"someone"});
    QStringList labels;
    for (QAction* a : menu.actions()) {
        labels << a->text();
    }
    // Log folders are not reachable here, so those two stay out.
    for (const char* label : {"Modify Job", "Prioritize", "Remove", "Shove", "Interrupt"}) {
        EXPECT_TRUE(labels.contains(label)) << label << " in " << labels.join(',').toStdString();
    }
    EXPECT_FALSE(labels.contains("Open log directory"));
    QAction* remove = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->text() == "Remove") {
            remove = a;
        }
    }
    ASSERT_NE(remove, nullptr);
    boxes_.press(QMessageBox::Yes);
    // The action is triggered directly and not through runAndWait, so the count is kept here in
    // the same way, taken before the trigger.
    const int before = outcomes_.size();
    remove->trigger();
    EXPECT_TRUE(vntest::spinUntil([&] { return outcomes_.size() > before; }, 15000));
    auto lock = sim().lock();
    EXPECT_EQ(sim().state().findJob(1008), nullptr);
}

}  // namespace
