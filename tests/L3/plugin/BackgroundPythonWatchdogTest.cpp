// Plug-in Python that runs on a pool thread is guarded as the GUI thread's
// is: a menu plug-in run in the background gets the "still running" notice
// (not modal: the window works on) and its Stop; a panel's read is stopped
// once it has run for its limit; one that ignores the interrupt is given up
// with a word in the window, its result dropped, while the window works on.
// Every looping run here ends by itself after 20 s (or when the test lets
// it), so a guard that does not act fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "PluginTestSupport.h"
#include "ScreenshotFolder.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "python/PythonQtWatchdog.h"
#include "ui/dialog/StillRunningDialog.h"
#include "ui/pluginview/PanelReader.h"

namespace {

using plugin::PluginManager;
using plugin::PluginWatchdog;
using plugin::pack::MenuPlugin;
using plugintest::menuPluginCode;
using ui::widget::PanelReader;

// Runs the expression as a Python assignment to the global _v and reads that variable back, so
// "len(_bg_started)" becomes "_v = len(_bg_started)". It must be a single expression, and each
// call overwrites the value of the one before.
QVariant pythonValue(const QString& expression) {
    plugintest::runPython(QStringLiteral("_v = %1\n").arg(expression));
    return plugintest::mainContext().getVariable("_v");
}

// Only visible message boxes with the object name "pluginMessage" count, so other top-level
// widgets and boxes already closed do not disturb the counts made below.
QList<QMessageBox*> visiblePluginBoxes() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible() && box->objectName() == "pluginMessage") {
            out << box;
        }
    }
    return out;
}

void closePluginBoxes() {
    // The loop walks a list made beforehand, so closing a box cannot upset the iteration.
    for (QMessageBox* box : visiblePluginBoxes()) {
        box->close();
    }
    QApplication::processEvents();
}

// Python bodies (at an indent of 4) that do not return: each records that it
// started and ends by itself after 20 s, or once _bg_let_end is set.
const QString kLoops = QStringLiteral(
    "import time\n"
    "_bg_started.append(1)\n"
    "end = time.time() + 20\n"
    "while time.time() < end and not _bg_let_end:\n"
    "    pass\n");
// An interrupt raised in the inner loop is swallowed and the outer loop enters it again. Catching
// BaseException also covers interrupts that do not derive from Exception.
const QString kIgnoresInterrupts = QStringLiteral(
    "import time\n"
    "_bg_started.append(1)\n"
    "end = time.time() + 20\n"
    "while time.time() < end and not _bg_let_end:\n"
    "    try:\n"
    "        while time.time() < end and not _bg_let_end:\n"
    "            pass\n"
    "    except BaseException:\n"
    "        pass\n");
// One C call that Python's interrupt does not reach on another thread.
const QString kWaitsInOneCall = QStringLiteral(
    "_bg_started.append(1)\n"
    "_bg_gate.wait(20)\n");

// Puts the same number of spaces before every line and keeps the nesting inside the body: at 8
// spaces, the "    pass" of a loop ends up at 12. Empty lines are dropped and the result ends with
// a line break, so the caller can append a return statement directly.
QString indented(const QString& code, int spaces) {
    QString out;
    for (const QString& line : code.split('\n', Qt::SkipEmptyParts)) {
        out += QString(spaces, ' ') + line + '\n';
    }
    return out;
}

// Shares one set of Python names between the test, the plug-in files and the pool threads:
// _bg_started counts the bodies that began, _bg_let_end and _bg_gate release them, and _bg_arrived
// collects what a panel's done callback gets.
class BackgroundPythonWatchdogTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        // The tests count the visible plug-in boxes, so one left over from an earlier test would
        // spoil the result.
        closePluginBoxes();
        plugintest::useFakeFarm();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        MenuPlugin::addContext("job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        window_->selectJob(1, "running", "ann");
        // With 300 ms for the notice and 300 ms for giving up, a guard that acts does so in about
        // 0.6 s. The tests wait at most 10 s, well short of the 20 s after which a body ends
        // alone, so its natural end cannot pass for the guard's work.
        PythonQtWatchdog::setNoticeDelayMs(300);
        PythonQtWatchdog::setAbandonDelayMs(300);
        PanelReader::setReadLimitMs(300);
        // Names put into builtins are found from any module, a plug-in's as well as the main one.
        // _bg_started is the same list object in both places, so it has to be emptied in place;
        // binding a new list in one place would split the count.
        plugintest::runPython(
            "import threading, builtins\n"
            "_bg_gate = threading.Event()\n"
            "builtins._bg_gate = _bg_gate\n"
            "builtins._bg_started = []\n"
            "builtins._bg_let_end = False\n"
            "_bg_started = builtins._bg_started\n"
            "_bg_arrived = []\n"
            "def _bg_done(result, error):\n"
            "    _bg_arrived.append((result, error))\n");
    }
    // The order matters: the bodies are released first, then the pool threads are waited for, and
    // only then does the event loop spin until the GUI side has noted the end of the run. Settings
    // and boxes are put back after that, when no run depends on them any more.
    void TearDown() override {
        letEnd();
        QThreadPool::globalInstance()->waitForDone(30000);
        vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000);
        // The observer and the delays are set through static calls and so outlive this fixture;
        // without the reset they would carry over into the next test.
        PluginWatchdog::setNoticeObserver({});
        PythonQtWatchdog::setNoticeDelayMs(0);
        PythonQtWatchdog::setAbandonDelayMs(0);
        PanelReader::setReadLimitMs(0);
        closePluginBoxes();
        plugintest::PluginTest::TearDown();
    }
    // Releases both kinds of body: the flag ends the loops, the event ends the single waiting
    // call. The flag is set through builtins because a plain assignment would only make a global
    // of the main module.
    void letEnd() {
        plugintest::runPython("import builtins\nbuiltins._bg_let_end = True\n_bg_gate.set()\n");
    }
    // A value of 1 shows that the body really began, and that it began only once since the list
    // was last emptied.
    int started() { return pythonValue("len(_bg_started)").toInt(); }
    // The run text becomes the body of a method, so it must arrive already indented by 8 spaces.
    // The plug-in is entered under the same name that runAction is later given.
    void addBackgroundMenu(const QString& file, const QString& name, const QString& run) {
        auto p = std::make_shared<MenuPlugin>(
            writePlugin(file, menuPluginCode({"name = '" + name + "'", "type = 'menu'",
                                              "context = 'job'", "run_in_background = True"},
                                             "    def run(self, jobs, user_response):\n" + run)),
            QString(), nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(p->valid()) << file.toStdString();
        m->plugins("menu", "job").insert(name, p);
    }
    // Compares the beginning only, and looks at every message gathered so far, not just the
    // latest.
    bool givenUpSaid(const QString& start) const {
        for (const QString& message : window_->errorBarMessages) {
            if (message.startsWith(start)) {
                return true;
            }
        }
        return false;
    }
    std::shared_ptr<PluginManager> m;
};

TEST_F(BackgroundPythonWatchdogTest, ABackgroundRunGetsANoticeThatLeavesTheWindowFreeAndItsStop) {
    addBackgroundMenu("bg_spin.py", "Background spin",
                      indented(kLoops, 8) + "        return {'spun': 'out'}\n");
    int notices = 0;
    // Starts with the opposite of what is expected, so the check further down cannot pass unless
    // the observer has run.
    Qt::WindowModality modality = Qt::ApplicationModal;
    QString message;
    PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
        auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
        ASSERT_NE(dialog, nullptr);
        // Only the first notice is recorded and answered; later ones are merely counted.
        if (notices++ == 0) {
            modality = dialog->windowModality();
            message = dialog->message();
            const QString dir = vntest::screenshotFolder();
            QDir().mkpath(dir);
            dialog->grab().save(dir + "/plugin-still-running-in-background.png");
            // The click is queued so that it comes after the observer has returned. With the
            // button as context object, the click is dropped if the button is destroyed first.
            QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
        }
    });
    m->runAction("menu", "job", "Background spin");
    // The body loops for up to 20 s, so a run still active here shows that runAction returned
    // before the plug-in did.
    EXPECT_TRUE(MenuPlugin::backgroundRunActive()) << "runAction waits for nothing";
    ASSERT_TRUE(vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000))
        << "Stop did not end the run";
    EXPECT_GE(notices, 1);
    EXPECT_EQ(modality, Qt::NonModal);
    EXPECT_TRUE(message.contains("\"Background spin\" is still running in the background"))
        << message.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
    const QList<QMessageBox*> boxes = visiblePluginBoxes();
    // A run that obeys Stop is reported by exactly one box and leaves the error bar empty. The
    // next test covers the reverse: a run that is given up speaks in the error bar.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->windowTitle(), "Plug-in stopped");
    EXPECT_EQ(boxes.first()->text(), "The plug-in \"Background spin\" was stopped.");
    EXPECT_TRUE(window_->errorBarMessages.isEmpty())
        << window_->errorBarMessages.join('\n').toStdString();
}

TEST_F(BackgroundPythonWatchdogTest, ABackgroundRunThatIgnoresStopIsGivenUpAndTheWindowWorksOn) {
    struct Case {
        const char* what;
        QString body;
    };
    for (const Case& c : {Case{"catches every interrupt", kIgnoresInterrupts},
                          Case{"waits in one C call", kWaitsInOneCall}}) {
        SCOPED_TRACE(c.what);
        // The previous case ended with the flag and the gate set; without this reset the second
        // body would return at once and never need to be given up.
        plugintest::runPython(
            "import builtins\nbuiltins._bg_let_end = False\n_bg_gate.clear()\n"
            "del _bg_started[:]\nvornui_test_runs = []\n");
        window_->errorBarMessages.clear();
        m->plugins("menu", "job").clear();
        addBackgroundMenu("bg_stubborn.py", "Stubborn",
                          indented(c.body, 8) + "        return {'given': 'up'}\n");
        addBackgroundMenu("bg_quick.py", "Quick", "        vornui_test_runs.append('quick')\n");
        // Stop is pressed once per case, however many notices appear.
        bool clicked = false;
        PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
            if (!clicked) {
                clicked = true;
                auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
                QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
            }
        });
        m->runAction("menu", "job", "Stubborn");
        ASSERT_TRUE(vntest::spinUntil(
            [&] { return givenUpSaid("The plug-in \"Stubborn\" did not stop"); }, 10000))
            << window_->errorBarMessages.join('\n').toStdString();
        EXPECT_EQ(window_->errorBarMessages.first(),
                  "The plug-in \"Stubborn\" did not stop and was left running; what it returns "
                  "is dropped");
        // Given up: the window is free (no cursor, no modal notice) and says
        // why another plug-in does not run while that Python still runs.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // This attempt is refused while the stubborn body still runs. That it did not run later
        // either is shown by the final list, which holds a single 'quick' after two requests.
        m->runAction("menu", "job", "Quick");
        EXPECT_TRUE(window_->errorBarMessages.contains(
            "\"Quick\" was not run: the plug-in \"Stubborn\" is still running"))
            << window_->errorBarMessages.join('\n').toStdString();
        EXPECT_EQ(started(), 1);

        // It ends: what it returned is dropped without a word, and the
        // plug-ins run again.
        letEnd();
        ASSERT_TRUE(vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000));
        QApplication::processEvents();
        // A box here would mean that the late result {'given': 'up'} had been handled after all.
        EXPECT_TRUE(visiblePluginBoxes().isEmpty());
        m->runAction("menu", "job", "Quick");
        ASSERT_TRUE(vntest::spinUntil([] { return !MenuPlugin::backgroundRunActive(); }, 10000));
        EXPECT_EQ(pythonValue("vornui_test_runs").toList(), QVariantList{"quick"});
        closePluginBoxes();
    }
}

TEST_F(BackgroundPythonWatchdogTest, APanelReadThatDoesNotReturnIsStoppedOrGivenUp) {
    auto reader =
        std::make_unique<PanelReader>("The test panel", plugintest::mainContext(), nullptr);
    // Makes the reader callable from Python under this name; the unique_ptr remains its owner.
    plugintest::mainContext().addObject("_bg_reader", reader.get());
    struct Case {
        const char* what;
        QString body;
        // True when the interrupt cannot end the read, in which case the error bar must speak as
        // well; a read that was merely stopped reports through done alone.
        bool givenUp;
        QString error;  // what done gets
    };
    const QList<Case> cases = {
        {"a read that loops", kLoops, false,
         "the read did not return within 0.3 s and was stopped"},
        {"a read that catches every interrupt", kIgnoresInterrupts, true,
         "the read did not return within 0.3 s and was given up; what it returns is dropped"},
        {"a read that waits in one C call", kWaitsInOneCall, true,
         "the read did not return within 0.3 s and was given up; what it returns is dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defines the work anew for each case, with the looping body at function level. Its 'late'
        // result must never reach _bg_arrived.
        plugintest::runPython(
            "import builtins\nbuiltins._bg_let_end = False\n_bg_gate.clear()\n"
            "del _bg_started[:]\ndel _bg_arrived[:]\n"
            "def _bg_work():\n" +
            indented(c.body, 4) + "    return 'late'\n");
        window_->errorBarMessages.clear();
        plugintest::runPython("_bg_reader.read(_bg_work, _bg_done)\n");
        ASSERT_TRUE(
            vntest::spinUntil([&] { return pythonValue("len(_bg_arrived)").toInt() == 1; }, 10000));
        // The callback gets None and the error text; None arrives in C++ as an invalid QVariant.
        // The 0.3 s in the text is the 300 ms limit from SetUp.
        EXPECT_EQ(pythonValue("_bg_arrived[0]").toList(), (QVariantList{QVariant(), c.error}));
        EXPECT_EQ(givenUpSaid("The test panel did not return from a read within 0.3 s; the "
                              "read was given up"),
                  c.givenUp)
            << window_->errorBarMessages.join('\n').toStdString();
        if (c.givenUp) {
            // The panel asks again meanwhile: no second thread is taken
            // until the one given up ends; then the newest request is read.
            plugintest::runPython(
                "def _bg_quick():\n    return 'fresh'\n_bg_reader.read(_bg_quick, _bg_done)\n");
            // _bg_quick returns immediately, so if a second thread had been taken, its result
            // would show up within these 200 ms.
            vntest::spinFor(200);
            EXPECT_EQ(pythonValue("len(_bg_arrived)").toInt(), 1);
            EXPECT_TRUE(reader->reading());
            letEnd();
            ASSERT_TRUE(vntest::spinUntil(
                [&] { return pythonValue("len(_bg_arrived)").toInt() == 2; }, 10000));
            // The second arrival is the newer request with an empty error, not the 'late' value of
            // the read that was given up.
            EXPECT_EQ(pythonValue("_bg_arrived[1]").toList(), (QVariantList{"fresh", ""}));
        }
        ASSERT_TRUE(vntest::spinUntil([&] { return !reader->reading(); }, 10000));
        EXPECT_EQ(started(), 1);
    }
    // The bodies are released and the pool is emptied before the reader is destroyed, so no pool
    // thread is still at work for it; the Python name goes last.
    letEnd();
    QThreadPool::globalInstance()->waitForDone(30000);
    reader.reset();
    plugintest::runPython("del _bg_reader\n");
}

}  // namespace
