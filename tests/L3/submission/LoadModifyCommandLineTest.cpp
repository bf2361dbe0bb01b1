// Existing jobs in their forms, modification of selected jobs, and the
// command-line submission modes, against the simulated farm.
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "RecordingLogger.h"
#include "ScreenshotFolder.h"
#include "SubmissionTestSupport.h"
#include "api/VnApi.h"
#include "bridge/Argument.h"
#include "config/InternalConfigManager.h"
#include "core/VnClient.h"
#include "farmsim/handlers/CommandFarm.h"
#include "plugin/PluginManager.h"
#include "plugin/integration/VornUI.h"
#include "python/PythonQt.h"
#include "ui/SubmissionView.h"
#include "ui/pluginview/ModifyJobWidget.h"
#include "ui/widget/inputs/IntWidget.h"
#include "ui_SubmissionView.h"

namespace {

using plugin::pack::SubmissionPlugin;
using subtest::BoxWatcher;
using subtest::pythonValue;
using subtest::runPython;

/// Runs `step` once the modification's form is open: the window goes on
/// turning its events while the job is read from the farm, so a step
/// queued at once would come before the form. The poll goes with the
/// widget, and runs the step anyway after ten seconds (its checks then
/// say what is missing).
void whenFormOpens(ui::widget::ModifyJobWidget& widget, std::function<void()> step) {
    auto* poll = new QTimer(&widget);
    poll->setInterval(5);
    // The lambda runs many times after this function has returned, so the count lives in shared
    // storage and not in a local variable.
    auto rounds = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, rounds, &widget, step] {
        auto* p = widget.plugin();
        const bool open = p != nullptr && p->view() != nullptr && p->view()->isVisible();
        // 2000 rounds of 5 ms make up the ten seconds.
        if (open || ++*rounds > 2000) {
            // Stopped before the step runs: a step clicks buttons that can turn events of their
            // own, and a poll still running there would start the step a second time. The timer is
            // deleted later because this code runs inside its own signal.
            poll->stop();
            poll->deleteLater();
            step();
        }
    });
    poll->start();
}

// Extends the farm fixture with a way to put a job on the farm without any form, and a way to set
// the program's command line, which TearDown() clears again.
class LoadModifyCommandLineTest : public subtest::SubmissionFarmTest {
protected:
    /// Submits a job of the shipped single command-line type straight
    /// through vn; returns its id.
    int submitJob(const QString& name, int priority, const QString& notes) {
        // The name fills three more places besides the job's own name field: a job called "loaded"
        // gets the account "acc-loaded" and the command "echo loaded". The texts go into the
        // Python source unescaped, so names and notes must hold no quotes, backslashes or percent
        // markers.
        runPython(QStringLiteral("_new = vn.submit({'name': '%1', 'priority': %2, 'notes': '%3', "
                                 "'prototype': 'cmdline', 'retrywork': 0, 'account': 'acc-%1', "
                                 "'package': {'submitType': 'cmdline', 'cmdline': 'echo %1', "
                                 "'cwd': '/tmp/x'}})[0]\n")
                      .arg(name)
                      .arg(priority)
                      .arg(notes));
        // vn.submit() returns a list. The script took its first job into _new, and its id is read
        // from there.
        return pythonValue("_new['id']").toInt();
    }
    /// Parses the command line as start-up does.
    void commandLine(const QStringList& options) {
        // The reset comes first, so no option of an earlier call remains. It is followed by the
        // address of the local farm, which has to be given again.
        config::InternalConfigManager::resetForTesting();
        // The first entry is the program's name, as in argv; the options come after it.
        config::InternalConfigManager::setArguments(QStringList{"vornui"} + options);
        config::InternalConfigManager::setSupervisorAddress("127.0.0.1");
        config::InternalConfigManager::overrideSupportsCentralizedPreferences(false);
    }
    void TearDown() override {
        // Parses an empty command line, so options such as -j do not carry over into the next
        // test.
        commandLine({});
        subtest::SubmissionFarmTest::TearDown();
    }
};

// Takes one job through load, copy, refusal, display and resubmission. The steps share a single
// plug-in object and each starts from the state the last one left, so their order matters.
TEST_F(LoadModifyCommandLineTest, AnExistingJobOpensFilledInItsForm) {
    auto registered = loadShipped("Command-line (single)");
    ASSERT_TRUE(registered);
    const int id = submitJob("loaded", 321, "n1");
    auto p = SubmissionPlugin::loadExistingJob(id, false);
    ASSERT_EQ(p, registered) << "the registered plug-in itself is loaded";
    EXPECT_TRUE(p->fromLoadJob());
    const auto basics = p->basicPages().value("Vorn Basics");
    EXPECT_EQ(basics.value("Job Name")->stringValue(), "loaded");
    EXPECT_EQ(basics.value("Priority")->stringValue(), "321");
    // Command and Working Directory come from the job's package (cmdline and cwd), while name and
    // priority above come from the job itself.
    EXPECT_EQ(p->combinedPages().value("Command").value("Command")->stringValue(), "echo loaded");
    EXPECT_EQ(p->combinedPages().value("Command").value("Working Directory")->stringValue(),
              "/tmp/x");
    // A copy carries the basic values and the loaded-from-job flag, not
    // the loaded job itself.
    const std::shared_ptr<SubmissionPlugin> copied = p->copy();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->fromLoadJob());
    EXPECT_EQ(copied->basicPages().value("Vorn Basics").value("Job Name")->stringValue(), "loaded");
    EXPECT_FALSE(p->originalJobData().isEmpty());
    EXPECT_TRUE(copied->originalJobData().isEmpty());
    // Building the resubmission starts from the loaded job, even when a
    // required field left empty stops it.
    {
        auto command = p->combinedPages().value("Command").value("Command");
        // The refusal below depends on this field being required. If it were not, an empty command
        // would stop nothing.
        ASSERT_TRUE(command && command->isRequired());
        command->setStringValue(QString(), true);
        // Clears the Python variable first, so finding "loaded" in it afterwards shows that
        // createJob() set it before the empty field stopped the work.
        p->pythonContext().evalScript(QStringLiteral("job = None\n"));
        BoxWatcher refused;
        EXPECT_FALSE(p->createJob(QString()));
        EXPECT_EQ(p->pythonContext().getVariable("job").toMap().value("name").toString(), "loaded");
        EXPECT_EQ(refused.titles.size(), 1) << refused.all().toStdString();
        // Puts the command back, since the resubmission further down needs the field filled.
        command->setStringValue(QStringLiteral("echo loaded"), true);
    }
    p->run(QVariant());
    EXPECT_EQ(basics.value("Job Name")->stringValue(), "loaded") << "no reset for a loaded job";
    // Resubmitting copies the job without what the supervisor owns.
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    const int copy = p->submittedIds().first().toInt();
    // A different id shows that the farm got a second job and not a change to the first.
    EXPECT_NE(copy, id);
    const QVariantMap job = farmJob(copy);
    EXPECT_EQ(job.value("name").toString(), "loaded");
    EXPECT_EQ(job.value("notes").toString(), "n1");
    EXPECT_FALSE(p->fromLoadJob()) << "closing forgets the loaded job";

    // An id the farm does not know gives null, and not the form of the job loaded before.
    EXPECT_EQ(SubmissionPlugin::loadExistingJob(999999, false), nullptr);
}

// The registered plug-in serves one load after another, so after a failed read it could still hold
// the earlier job and offer that instead. The test loads one job, closes it, stops the farm and
// asks for another id.
TEST_F(LoadModifyCommandLineTest, AnUnreachableFarmOpensNoFormNotThePreviousJob) {
    auto registered = loadShipped("Command-line (single)");
    ASSERT_TRUE(registered);
    const int id = submitJob("before", 111, "n0");
    ASSERT_EQ(SubmissionPlugin::loadExistingJob(id, false), registered);
    registered->close();
    // Stopped after a load that worked, so it is the later read that fails and not the
    // preparation.
    farm_->sim().stop();
    QString failure;
    EXPECT_EQ(SubmissionPlugin::loadExistingJob(id + 1, false, &failure), nullptr);
    // Compares up to the colon. What follows is the client's own reason, and its wording is left
    // open.
    EXPECT_TRUE(
        failure.startsWith(QStringLiteral("Job %1 could not be read from the farm: ").arg(id + 1)))
        << failure.toStdString();
    EXPECT_FALSE(registered->fromLoadJob()) << "the job loaded before is not opened again";
    EXPECT_EQ(SubmissionPlugin::loadExistingJob(id, true, &failure), nullptr)
        << "no generic form either";

    // The scripting call says why.
    BoxWatcher boxes;
    // Asks for the job that could be read earlier. This call takes no argument for the failure
    // text, so the reason has to appear in a box.
    plugin::integration::VornUI().openSubmit(id);
    EXPECT_EQ(boxes.titles, QStringList{"Could not resubmit job"});
    EXPECT_TRUE(boxes.all().contains("could not be read from the farm"))
        << boxes.all().toStdString();
    EXPECT_FALSE(registered->fromLoadJob());
}

TEST_F(LoadModifyCommandLineTest, TwoJobsModifiedWithOneChangedFieldBothGetEveryShownField) {
    loadShipped("Command-line (single)");
    // Name, priority and notes differ between the two jobs, so the checks at the end can tell
    // whose values each job received.
    const int a = submitJob("first", 100, "notes a");
    const int b = submitJob("second", 200, "notes b");
    ui::widget::ModifyJobWidget widget({QString::number(a), QString::number(b)}, nullptr);
    BoxWatcher boxes;
    whenFormOpens(widget, [&widget] {
        auto* p = widget.plugin();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->view(), nullptr);
        EXPECT_TRUE(p->view()->isModify());
        EXPECT_EQ(p->view()->form()->submitButton->text(), "Modify");
        // Accepts either way of leaving out the type's own fields: the plug-in has no pages of its
        // own, or the form does not show the Command page.
        EXPECT_TRUE(p->ownPages().isEmpty() || !p->view()->combinedPages().contains("Command"));
        auto priority = p->basicPages().value("Vorn Basics").value("Priority");
        ASSERT_TRUE(priority);
        EXPECT_EQ(priority->stringValue(), "100") << "the first job's values";
        EXPECT_FALSE(p->basicPages().value("Vorn Basics").contains("Range"));
        priority->setStringValue("555", true);
        // setStringValue() puts the text in, and updateValue() then does what follows a user's
        // edit.
        priority->updateValue();
        p->view()->form()->submitButton->click();
    });
    // Does not return before the form is closed; the step above runs inside it. The jobs can
    // therefore be read from the farm right afterwards.
    widget.modifyJobs();
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
    const QVariantMap jobA = farmJob(a);
    const QVariantMap jobB = farmJob(b);
    EXPECT_EQ(jobA.value("priority").toInt(), 555);
    EXPECT_EQ(jobB.value("priority").toInt(), 555);
    // Every shown field is sent: where the user did not edit, both jobs get
    // the first job's values.
    EXPECT_EQ(jobA.value("name").toString(), "first");
    // The second job was submitted as "second" with "notes b". Nobody edited those fields, yet it
    // now carries the first job's name and notes.
    EXPECT_EQ(jobB.value("name").toString(), "first");
    EXPECT_EQ(jobB.value("notes").toString(), "notes a");
    EXPECT_EQ(jobB.value("retrywork").toInt(), 0);
}

// While the farm has the order and has not answered, the window goes on
// turning its events (here its timer releases the farm), and the form takes
// no second Modify meanwhile.
TEST_F(LoadModifyCommandLineTest, TheWindowAnswersWhileTheFarmTakesAModification) {
    loadShipped("Command-line (single)");
    const int id = submitJob("held", 100, "notes");
    ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
    BoxWatcher boxes;
    // Held from the click on: the job's values are read before.
    auto held = farm_->sim().lock();
    // Just the lock object is wanted at this point. Still locked, it would hold up the read that
    // fills the form; the step locks it again right before the click.
    held.unlock();
    int ticks = 0;
    bool formTookInput = true;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* p = widget.plugin();
        // The first tick comes after the click, because the ticker is started directly before it.
        // The form must be disabled by then, which is what keeps a second Modify out.
        if (++ticks == 1 && p != nullptr && p->view() != nullptr) {
            formTookInput = p->view()->isEnabled();
        }
        // Lets the farm go after 20 ticks of 10 ms, about 200 ms. The tick runs in the thread that
        // clicked Modify, so if the click blocked without turning events, the count could not get
        // this far.
        if (ticks >= 20 && held.owns_lock()) {
            held.unlock();
        }
    });
    whenFormOpens(widget, [&] {
        auto* p = widget.plugin();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->view(), nullptr);
        auto priority = p->basicPages().value("Vorn Basics").value("Priority");
        ASSERT_TRUE(priority);
        priority->setStringValue("321", true);
        priority->updateValue();
        // From here on the farm cannot answer. The ticker has to be running before the click,
        // since it is what releases the lock.
        held.lock();
        ticker.start();
        p->view()->form()->submitButton->click();
    });
    widget.modifyJobs();
    ticker.stop();
    // Lets the farm go if the ticker did not get that far, because farmJob() below needs its
    // answer.
    if (held.owns_lock()) {
        held.unlock();
    }
    EXPECT_GE(ticks, 20) << "the window turned no events while the farm had the order";
    EXPECT_FALSE(formTookInput);
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
    EXPECT_EQ(farmJob(id).value("priority").toInt(), 321);
}

// While the farm holds the read of the job to modify, the window goes on
// turning its events (here its timer lets the farm go) and opens no form;
// the form opens filled with the job once the answer comes.
TEST_F(LoadModifyCommandLineTest, TheWindowAnswersWhileTheFarmReadsTheJobToModify) {
    loadShipped("Command-line (single)");
    const int id = submitJob("read_late", 100, "notes");
    ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
    BoxWatcher boxes;
    // Locked before modifyJobs() begins, so the read of the job itself is held up. In the test
    // before, the form was already open when the farm stopped answering.
    auto held = farm_->sim().lock();
    int ticks = 0;
    bool openedWhileHeld = false;
    // The farm lets go after a pause of its own length each run, before or
    // after the wait shows its box.
    const int release = 20 + QRandomGenerator::global()->bounded(40);
    QTimer ticker;
    // bounded(40) gives 0 to 39, so the farm is released after 20 to 59 ticks of 10 ms, which is
    // roughly 0.2 to 0.6 seconds.
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // A plug-in that exists while the lock is held would mean a form built without the job's
        // data. This is tested before the release, so the tick that lets the farm go still counts
        // as held.
        if (held.owns_lock() && widget.plugin() != nullptr) {
            openedWhileHeld = true;
        }
        if (++ticks >= release && held.owns_lock()) {
            held.unlock();
        }
    });
    ticker.start();
    QString shownName;
    whenFormOpens(widget, [&] {
        ticker.stop();
        auto* p = widget.plugin();
        ASSERT_NE(p, nullptr);
        shownName = p->basicPages().value("Vorn Basics").value("Job Name")->stringValue();
        // Cancel lets modifyJobs() return without sending anything; the test is about how the form
        // opens.
        p->view()->form()->cancelButton->click();
    });
    widget.modifyJobs();
    ticker.stop();
    if (held.owns_lock()) {
        held.unlock();
    }
    EXPECT_GE(ticks, release) << "the window turned no events while the farm read the job";
    EXPECT_FALSE(openedWhileHeld);
    EXPECT_EQ(shownName, "read_late");
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
}

// A farm that holds the read still: the wait says so in a box whose Cancel
// ends it. Nothing opens then, nothing is said, and the late answer loads
// nothing into the job's form.
TEST_F(LoadModifyCommandLineTest, CancellingTheReadOfAJobToModifyOpensNothing) {
    auto registered = loadShipped("Command-line (single)");
    ASSERT_TRUE(registered);
    const int id = submitJob("never_opened", 100, "notes");
    ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
    BoxWatcher boxes;
    // Held through the whole wait. The lock is given up after modifyJobs() has returned, or by the
    // finder if no box turns up.
    auto held = farm_->sim().lock();
    QString said;
    int rounds = 0;
    QTimer finder;
    // 10 to 19 ms, different from run to run, so Cancel comes at varying moments of the wait.
    finder.setInterval(10 + QRandomGenerator::global()->bounded(10));
    QObject::connect(&finder, &QTimer::timeout, [&] {
        // The box is opened inside modifyJobs() and no pointer to it is at hand, so it is found
        // among the top-level windows by its object name. It has to be visible to count.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("existingJobWait") && top->isVisible()) {
                if (auto* label = top->findChild<QLabel*>()) {
                    said = label->text();
                }
                const QString dir = vntest::screenshotFolder();
                QDir().mkpath(dir);
                top->grab().save(dir + QStringLiteral("/modify-reading-job.png"));
                top->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                // Stops and returns right after the click. Closing the box may change the set of
                // windows, so the rest of the list is not looked at.
                finder.stop();
                return;
            }
        }
        // More than 1000 rounds of at least 10 ms is ten seconds or longer. Releasing the farm
        // then lets modifyJobs() come back, and the test fails on its checks instead of hanging.
        if (++rounds > 1000) {
            finder.stop();
            held.unlock();  // no box: the wait ends with the farm's answer
        }
    });
    finder.start();
    QElapsedTimer clock;
    clock.start();
    widget.modifyJobs();
    // Taken before the cleanup, so the limit of 3000 ms applies to the cancelled wait alone. The
    // farm is still locked here, so a short wait cannot be owed to its answer.
    const qint64 waited = clock.elapsed();
    finder.stop();
    EXPECT_EQ(said, QStringLiteral("Reading job %1 from the farm...").arg(id));
    EXPECT_EQ(widget.plugin(), nullptr) << "a form opened";
    EXPECT_LT(waited, 3000) << "the cancelled wait went on";
    // The abandoned read may still be waiting for the farm in the thread pool, so the lock has to
    // go before waitForDone().
    if (held.owns_lock()) {
        held.unlock();
    }
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    // The condition is never true, so this turns events for the full 50 to 149 ms. A late answer
    // queued for this thread is delivered in that time, and only then is it worth checking that
    // nothing was loaded.
    vntest::spinUntil([] { return false; }, 50 + QRandomGenerator::global()->bounded(100));
    EXPECT_FALSE(registered->fromLoadJob()) << "the late answer was loaded";
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
    // topLevelWidgets() lists hidden windows too, so the box has to be gone and not merely out of
    // sight.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_NE(top->objectName(), QLatin1String("existingJobWait"));
    }
}

// A job's value that its field cannot hold (the farm's -1, "not set", in
// fields that start at 0) is shown bounded and said beside the field; the
// job keeps its own value unless the user edits that field.
TEST_F(LoadModifyCommandLineTest, AValueTheFormCannotHoldIsKeptUnlessTheUserEditsIt) {
    loadShipped("Command-line (single)");
    // Submitted directly, because submitJob() sets retrywork to 0 and gives no timeout, and both
    // have to be -1 here.
    runPython(
        "_new = vn.submit({'name': 'unset', 'priority': 100, 'prototype': 'cmdline', "
        "'retrywork': -1, 'timeout': -1, "
        "'package': {'submitType': 'cmdline', 'cmdline': 'echo unset'}})[0]\n");
    const int id = pythonValue("_new['id']").toInt();
    // Makes sure that the farm stored -1 as given. Had it corrected the values, the checks after
    // the modifications would say nothing.
    ASSERT_EQ(farmJob(id).value("retrywork").toInt(), -1);
    ASSERT_EQ(farmJob(id).value("timeout").toInt(), -1);
    // Priority set on every run; Retries edited by the user when given.
    auto modify = [id](const QString& priority, int retries) {
        // A new widget for each run, so the second form is filled from the job as the first run
        // left it.
        ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
        whenFormOpens(widget, [&widget, priority, retries] {
            auto* p = widget.plugin();
            ASSERT_NE(p, nullptr);
            auto field = p->basicPages().value("Vorn Basics").value("Priority");
            auto retry = p->basicPages().value("Job Control").value("Retries");
            ASSERT_TRUE(field && retry && retry->widget());
            EXPECT_FALSE(retry->widget()->problem().isEmpty()) << "-1 is said beside the field";
            field->setStringValue(priority, true);
            field->updateValue();
            // A negative number leaves Retries untouched. Priority is edited in both runs, so
            // there is a change to send either way.
            if (retries >= 0) {
                auto* spin = qobject_cast<ui::widget::IntWidget*>(retry->widget());
                ASSERT_NE(spin, nullptr);
                spin->spinBox()->setValue(retries);  // as the user types it
            }
            p->view()->form()->submitButton->click();
        });
        widget.modifyJobs();
    };
    // In the first run Retries shows a bounded value that nobody edits, so the farm keeps -1 for
    // both fields. In the second run Retries is set to 2 and arrives as 2, while the unedited
    // timeout is still -1.
    modify("555", -1);
    EXPECT_EQ(farmJob(id).value("priority").toInt(), 555);
    EXPECT_EQ(farmJob(id).value("retrywork").toInt(), -1);
    EXPECT_EQ(farmJob(id).value("timeout").toInt(), -1);
    modify("556", 2);
    EXPECT_EQ(farmJob(id).value("priority").toInt(), 556);
    EXPECT_EQ(farmJob(id).value("retrywork").toInt(), 2);
    EXPECT_EQ(farmJob(id).value("timeout").toInt(), -1);
}

// The Submit menu's form of a type holds the user's last values (what
// "Remember the values from the last submission" shows): modifying another
// job of that type, sent or cancelled, leaves them as they were.
TEST_F(LoadModifyCommandLineTest, ModifyingAJobLeavesTheSubmitFormsValues) {
    auto registered = loadShipped("Command-line (single)");
    ASSERT_TRUE(registered);
    // Processes the plug-in unless that has been done already; the fields filled below have to
    // exist first.
    if (!registered->processed()) {
        registered->processPlugin();
    }
    auto field = [&registered](const char* page, const char* name) {
        return registered->basicPages().value(page).value(name);
    };
    ASSERT_TRUE(field("Vorn Basics", "Job Name") && field("Vorn Basics", "Priority"));
    // These are the values the user would find in the Submit form. They sit on the registered
    // plug-in, and the modification of another job must not overwrite them.
    field("Vorn Basics", "Job Name")->setStringValue("my_next_job", true);
    field("Vorn Basics", "Priority")->setStringValue("4321", true);
    const int other = submitJob("someone_elses", 100, "n");
    // Cancels first and sends second, both on the same job, since each way of closing the form
    // could disturb the stored values.
    for (const bool send : {false, true}) {
        SCOPED_TRACE(send ? "sent" : "cancelled");
        ui::widget::ModifyJobWidget widget({QString::number(other)}, nullptr);
        whenFormOpens(widget, [&widget, send] {
            auto* p = widget.plugin();
            ASSERT_NE(p, nullptr);
            auto* form = p->view()->form();
            (send ? form->submitButton : form->cancelButton)->click();
        });
        widget.modifyJobs();
        EXPECT_EQ(field("Vorn Basics", "Job Name")->stringValue(), "my_next_job");
        EXPECT_EQ(field("Vorn Basics", "Priority")->stringValue(), "4321");
        EXPECT_FALSE(registered->fromLoadJob());
    }
    // The sent form held the job's own name. Had it taken its values from the Submit form, the job
    // would now be called "my_next_job".
    EXPECT_EQ(farmJob(other).value("name").toString(), "someone_elses");
}

// The form that modifies a single command job has none of the type's own
// fields and sends no command line: opening it and editing a field fill no
// command template, and nothing is logged as an error.
TEST_F(LoadModifyCommandLineTest, ModifyingASingleCommandJobLogsNoError) {
    loadShipped("Command-line (single)");
    const int id = submitJob("single", 100, "n");
    const std::shared_ptr<vntest::RecordingLogger> errors = vntest::recorderFor("ERROR");
    // Cleared after the job has been submitted, so messages from the preparation do not count.
    errors->clear();
    QStringList pythonErrors;
    // Errors inside Python arrive through this signal and are gathered apart from the log. The
    // lambda refers to a local list while PythonQt lives on, so the connection is kept and cut
    // before the test ends.
    const QMetaObject::Connection watch =
        QObject::connect(PythonQt::self(), &PythonQt::pythonError, PythonQt::self(),
                         [&](const PythonQtError& error) { pythonErrors << error.traceback; });
    ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
    // Set by the step below. If it stayed false, the empty error lists would prove nothing,
    // because no form had been used.
    bool opened = false;
    whenFormOpens(widget, [&widget, &opened] {
        auto* p = widget.plugin();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->view(), nullptr);
        opened = p->view()->isModify() && p->view()->isVisible();
        auto priority = p->basicPages().value("Vorn Basics").value("Priority");
        ASSERT_TRUE(priority);
        priority->setStringValue("321", true);
        priority->updateValue();
        EXPECT_TRUE(p->view()->commandTemplateError().isEmpty())
            << p->view()->commandTemplateError().toStdString();
        p->view()->form()->submitButton->click();
    });
    widget.modifyJobs();
    QObject::disconnect(watch);
    EXPECT_TRUE(opened);
    EXPECT_EQ(farmJob(id).value("priority").toInt(), 321);
    EXPECT_TRUE(pythonErrors.isEmpty()) << pythonErrors.join("\n").toStdString();
    EXPECT_TRUE(errors->messages().isEmpty()) << errors->messages().join("\n").toStdString();
}

// No submission type is loaded here for the prototype "otherapp", and the job has no package, so
// the basic fields are what remains to edit. Priority is not touched and has to come back as 7.
TEST_F(LoadModifyCommandLineTest, AJobOfNoKnownTypeIsModifiedThroughTheBasicFields) {
    runPython("_new = vn.submit({'name': 'foreign', 'priority': 7, 'prototype': 'otherapp'})[0]\n");
    const int id = pythonValue("_new['id']").toInt();
    ui::widget::ModifyJobWidget widget({QString::number(id)}, nullptr);
    whenFormOpens(widget, [&widget] {
        auto* p = widget.plugin();
        ASSERT_NE(p, nullptr);
        auto name = p->basicPages().value("Vorn Basics").value("Job Name");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->stringValue(), "foreign");
        name->setStringValue("renamed", true);
        p->view()->form()->submitButton->click();
    });
    widget.modifyJobs();
    EXPECT_EQ(farmJob(id).value("name").toString(), "renamed");
    EXPECT_EQ(farmJob(id).value("priority").toInt(), 7);

    BoxWatcher boxes;
    // No form opens for an id the farm does not know, so there is no step to queue; modifyJobs()
    // returns after its box.
    ui::widget::ModifyJobWidget missing({"999999"}, nullptr);
    missing.modifyJobs();
    EXPECT_EQ(boxes.titles, QStringList{"Could not modify job"});
}

// Makes the same edit three times: on two jobs of which one is refused, on the own job alone, and
// with the farm stopped after the form has opened.
TEST_F(LoadModifyCommandLineTest, AModifyTheFarmRefusesSaysWhichJobsAndWhy) {
    loadShipped("Command-line (single)");
    const int own = submitJob("mine", 100, "n");
    const int other = submitJob("theirs", 200, "n");
    {
        // Not an administrator, and the second job is another user's.
        auto lock = farm_->sim().lock();
        // Both changes are made under the farm's lock, because the farm also works on its state
        // when clients call. The block gives the lock back before the form needs an answer.
        farm_->sim().ext<CommandFarm>().revokeAdmin(vncurrentuser());
        farm_->sim().state().findJob(other)->user(VnString("someone"));
    }
    auto modify = [this](const QStringList& ids, const QString& priority, bool stopFarm = false) {
        ui::widget::ModifyJobWidget widget(ids, nullptr);
        whenFormOpens(widget, [this, &widget, priority, stopFarm] {
            auto* p = widget.plugin();
            ASSERT_NE(p, nullptr);
            auto field = p->basicPages().value("Vorn Basics").value("Priority");
            ASSERT_TRUE(field);
            field->setStringValue(priority, true);
            field->updateValue();
            // Stops the farm after the job has been read and before the change is sent, so it is
            // the order that fails and not the opening of the form.
            if (stopFarm) {
                farm_->sim().stop();
            }
            p->view()->form()->submitButton->click();
        });
        widget.modifyJobs();
    };
    BoxWatcher boxes;
    modify({QString::number(own), QString::number(other)}, "555");
    // One refusal does not hold back the rest: the own job goes to 555 although the other is
    // refused and stays at 200.
    EXPECT_EQ(farmJob(own).value("priority").toInt(), 555);
    EXPECT_EQ(farmJob(other).value("priority").toInt(), 200);
    ASSERT_EQ(boxes.titles, QStringList{"Job modification failed"}) << boxes.all().toStdString();
    EXPECT_EQ(boxes.texts, QStringList{"Could not modify the selected jobs"});
    const QString details = boxes.informative.value(0);
    // The details name the refused job with its reason. The own job must not be listed, as its
    // change went through.
    EXPECT_TRUE(details.contains(QStringLiteral("Job %1: access denied").arg(other)))
        << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("Job %1:").arg(own))) << details.toStdString();

    // The own job alone is modified without a word.
    boxes.titles.clear();
    modify({QString::number(own)}, "556");
    EXPECT_EQ(farmJob(own).value("priority").toInt(), 556);
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();

    // The farm gone while the form was open: the client's reason.
    boxes.informative.clear();
    // Comes last because the farm is not started again afterwards, so no job could be read from it
    // any more.
    modify({QString::number(own)}, "557", true);
    ASSERT_EQ(boxes.titles, QStringList{"Job modification failed"}) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.informative.value(0).isEmpty());
}

// One way of starting the program with its expected outcome. Cases that open a form give no
// reason, since the reason is compared for refused ones alone.
struct ModeCase {
    const char* what;
    QStringList options;
    bool opens;
    QString reason;  // the start of what the box says went wrong
};

// Sends every case through submitByCommandArguments(). A case either shows a form, with no box and
// no exit status, or ends with one box and the status 1.
TEST_F(LoadModifyCommandLineTest, EachCommandLineModeOpensTheFormOrEndsWithStatusOne) {
    loadShipped("Command-line (single)");
    loadShipped("Command-line (batch)");
    // Just the path for now; Python writes the file further down. The case of the missing pickle
    // uses the same path with ".none" added, which is not written.
    const std::string pkl = dir_.path() + "/job.pkl";
    const std::string json =
        dir_.write("job.json",
                   "{\"prototype\": \"cmdline\", \"name\": \"from json\", \"package\": "
                   "{\"submitType\": \"cmdline\", \"cmdline\": \"ls\"}}");
    const std::string badJson = dir_.write("bad.json", "{not json");
    const std::string listJson = dir_.write("list.json", "[1, 2]");
    // Passed as a Python variable, so the path needs no quoting inside the script.
    subtest::mainContext().addVariable("_pkl", QString::fromStdString(pkl));
    runPython(
        "import pickle\nwith open(_pkl, 'wb') as f:\n"
        "    pickle.dump({'prototype': 'cmdline', 'name': 'from pickle', "
        "'package': {'submitType': 'cmdline'}}, f)\n");
    // The case "dictionary that is code" would end the test process if its text were run as an
    // expression, so getting past it shows that the text is just read as data. The order of the
    // cases matters too: the JSON case is the last one that fills the single command form.
    const ModeCase cases[] = {
        {"job type", {"-j", "Command-line (batch)"}, true},
        {"job type in other letter case",
         {"-j", "command-line (batch)"},
         false,
         "There is no submission plugin \"command-line (batch)\"."},
        {"dictionary",
         {"-d", "{'prototype': 'cmdline', 'name': 'a  b', 'package': {'submitType': 'cmdline'}}"},
         true},
        {"dictionary that is code",
         {"-d", "__import__('os')._exit(9)"},
         false,
         "--submitDict is no Python dictionary: "},
        {"dictionary of no type",
         {"-d", "{'name': 'x'}"},
         false,
         "The job names no job type of a submission plugin."},
        {"pickle", {"-p", QString::fromStdString(pkl)}, true},
        {"missing pickle",
         {"-p", QString::fromStdString(pkl) + ".none"},
         false,
         "The pickle file " + QString::fromStdString(pkl) + ".none cannot be read"},
        {"json", {"-f", QString::fromStdString(json)}, true},
        {"bad json",
         {"-f", QString::fromStdString(badJson)},
         false,
         "The JSON file " + QString::fromStdString(badJson) + " is not valid JSON: "},
        {"json that is no object",
         {"-f", QString::fromStdString(listJson)},
         false,
         "The JSON file " + QString::fromStdString(listJson) + " holds no object of a job"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Hiding a form left over from an earlier case may report an exit status. This handler
        // swallows it, and the recording one is set after the loop, so statuses starts empty for
        // the case at hand.
        plugin::pack::setCommandLineExitHandler([](int) {});
        for (const QString& name : plugin::PluginManager::me()->pluginNames("menu", "submission")) {
            auto p = std::dynamic_pointer_cast<SubmissionPlugin>(
                plugin::PluginManager::me()->plugin("menu", "submission", name));
            // With the old forms hidden, a form that is visible after the call was opened by this
            // case.
            if (p && p->view()) {
                p->view()->hide();
            }
        }
        QList<int> statuses;
        plugin::pack::setCommandLineExitHandler([&statuses](int s) { statuses.append(s); });
        commandLine(c.options);
        BoxWatcher boxes;
        auto errors = vntest::recorderFor(logging::logLevelError);
        // The refusals show the same text, so messages of an earlier case have to go; indexOf()
        // below would otherwise find them first.
        errors->clear();
        plugin::pack::submitByCommandArguments();
        if (!c.opens) {
            EXPECT_EQ(statuses, QList<int>{1});
            EXPECT_EQ(boxes.titles, QStringList{"Unable to submit"});
            // The program's own text, shown and logged as it stands; the
            // reason is the log line after it.
            const QString text = QStringLiteral(
                "Unable to load submission plugin.\n       Available submission plugins:\n\t");
            EXPECT_TRUE(boxes.texts.value(0).startsWith(text)) << boxes.all().toStdString();
            // The available types are listed in quotes, one to a line, with batch before single
            // although single was loaded first.
            EXPECT_TRUE(boxes.texts.value(0).contains(
                "\"Command-line (batch)\"\n\t\"Command-line (single)\""))
                << boxes.all().toStdString();
            const QStringList logged = errors->messages();
            // Finds the box's text in the log and wants the reason in the message right after it.
            // The two assertions guard the access at at + 1: the text has to be present and must
            // not be the last message.
            const int at = logged.indexOf(boxes.texts.value(0));
            ASSERT_GE(at, 0) << logged.join(" | ").toStdString();
            ASSERT_GT(logged.size(), at + 1) << logged.join(" | ").toStdString();
            EXPECT_TRUE(logged.at(at + 1).startsWith(c.reason)) << logged.at(at + 1).toStdString();
            continue;
        }
        EXPECT_TRUE(statuses.isEmpty());
        EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.all().toStdString();
        // The cases open forms of different types, so all submission plug-ins are looked through
        // and one visible form is enough.
        bool shown = false;
        for (const QString& name : plugin::PluginManager::me()->pluginNames("menu", "submission")) {
            auto p = std::dynamic_pointer_cast<SubmissionPlugin>(
                plugin::PluginManager::me()->plugin("menu", "submission", name));
            shown = shown || (p && p->view() && p->view()->isVisible());
        }
        EXPECT_TRUE(shown) << "a form opened";
    }
    // The dictionary, pickle and JSON cases filled this form in turn with "a  b", "from pickle"
    // and "from json". The last name is still there, so the refused cases after it did not touch
    // the form.
    auto single = std::dynamic_pointer_cast<SubmissionPlugin>(
        plugin::PluginManager::me()->plugin("menu", "submission", "Command-line (single)"));
    ASSERT_TRUE(single && single->view());
    EXPECT_EQ(single->basicPages().value("Vorn Basics").value("Job Name")->stringValue(),
              "from json");
}

// Covers both ends of the program in command-line mode: a form that submits ends it with status 0
// and a cancelled one with status 1.
TEST_F(LoadModifyCommandLineTest, ADictionaryKeepsItsQuotedBlanksAndTheFormEndsTheProgram) {
    loadShipped("Command-line (single)");
    QList<int> statuses;
    plugin::pack::setCommandLineExitHandler([&statuses](int s) { statuses.append(s); });
    // Blanks surround the dictionary and a line break splits it, and neither may hinder reading
    // it. The doubled backslash reaches Python as \t inside a quoted string and becomes a tab
    // there, while the two blanks in the name stay two.
    commandLine({"--submitDict",
                 "  {'prototype': 'cmdline', 'name': 'two  blanks\\tand tab',\n"
                 "   'package': {'submitType': 'cmdline', 'cmdline': 'echo   x'}}  "});
    plugin::pack::submitByCommandArguments();
    auto p = std::dynamic_pointer_cast<SubmissionPlugin>(
        plugin::PluginManager::me()->plugin("menu", "submission", "Command-line (single)"));
    ASSERT_TRUE(p && p->view() && p->view()->isVisible());
    EXPECT_EQ(p->basicPages().value("Vorn Basics").value("Job Name")->stringValue(),
              "two  blanks\tand tab");
    BoxWatcher boxes;
    p->view()->form()->submitButton->click();
    ASSERT_EQ(p->submittedIds().size(), 1) << boxes.all().toStdString();
    EXPECT_EQ(statuses, QList<int>{0}) << "submitted: status 0";
    // The three blanks inside the command have to survive the option, the form and the submission.
    EXPECT_EQ(farmJob(p->submittedIds().first().toInt()).value("package").toMap().value("cmdline"),
              "echo   x");

    // A form closed without a submission ends with 1.
    auto batch = loadShipped("Command-line (batch)");
    // Emptied, so the 1 expected below can come from the cancelled batch form alone.
    statuses.clear();
    commandLine({"-j", "Command-line (batch)"});
    plugin::pack::submitByCommandArguments();
    ASSERT_TRUE(batch->view());
    batch->view()->form()->cancelButton->click();
    EXPECT_EQ(statuses, QList<int>{1});
}

}  // namespace
