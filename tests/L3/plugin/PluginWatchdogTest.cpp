// A Python plug-in that does not return gets the "still running" notice
// after the (here shortened) delay; its Stop interrupts the plug-in's own
// code and the program goes on. Plug-ins that raise, or whose files do not
// load, tell the user in the window with the error's type and text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "BuildPaths.h"
#include "PluginTestSupport.h"
#include "ScreenshotFolder.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "ui/dialog/StillRunningDialog.h"

namespace {

using plugin::PluginManager;
using plugin::PluginWatchdog;
using plugin::pack::MenuPlugin;
using plugintest::menuPluginCode;

QString screenshot(QWidget* w, const QString& name) {
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    const QString png = dir + QLatin1Char('/') + name;
    // Removes the picture of an earlier run. Otherwise a failed save would leave the old file and
    // the callers' isNull() checks would still pass.
    QFile::remove(png);
    w->grab().save(png);
    return png;
}

/// The plug-in message boxes on screen now.
QList<QMessageBox*> pluginBoxes() {
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Qt lists hidden and unrelated top-level widgets as well, so type, visibility and object
        // name are all needed to pick out the plug-in messages.
        if (box != nullptr && box->isVisible() && box->objectName() == "pluginMessage") {
            out << box;
        }
    }
    return out;
}

void closeBoxes() {
    // The loop walks over a list made beforehand, so closing a box cannot disturb it. The events
    // that closing causes are then delivered before the next check.
    for (QMessageBox* box : pluginBoxes()) {
        box->close();
    }
    QApplication::processEvents();
}

class PluginWatchdogTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        // The base must go first: it starts the interpreter, resets the registry and creates the
        // window used below.
        plugintest::PluginTest::SetUp();
        closeBoxes();  // whatever earlier tests of the binary left open
        plugintest::useFakeFarm();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        // Registered under the same name as the context attribute that add() writes, so that the
        // selected job can reach run() as its jobs argument.
        MenuPlugin::addContext("job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        window_->selectJob(1, "running", "ann");
        // The delay is process-wide. With 300 ms the looping tests see the notice soon, while a
        // plug-in that only assigns a variable finishes well before it.
        PluginWatchdog::setNoticeDelayMs(300);
    }
    void TearDown() override {
        // The observers capture local variables of the test by reference, and those are gone by
        // now, so the observer is removed before events are processed again.
        PluginWatchdog::setNoticeObserver({});
        PluginWatchdog::setNoticeDelayMs(0);
        closeBoxes();
        plugintest::PluginTest::TearDown();
    }
    // Writes a plug-in for the job context, loads it and enters it straight into the registry. The
    // run text must be indented by eight spaces, since it becomes the body of a run() that
    // replaces the recording one from menuPluginCode().
    void add(const QString& file, const QString& name, const QString& run) {
        auto p = std::make_shared<MenuPlugin>(
            writePlugin(
                file, menuPluginCode({"name = '" + name + "'", "type = 'menu'", "context = 'job'"},
                                     "    def run(self, jobs, user_response):\n" + run)),
            QString(), nullptr);
        // A fatal assertion leaves only this helper. The test itself carries on and then fails
        // where it uses the name that was not entered.
        ASSERT_TRUE(p->valid()) << file.toStdString();
        // The key is what runAction() is asked for later, so it has to be the same name as in the
        // file.
        m->plugins("menu", "job").insert(name, p);
    }
    std::shared_ptr<PluginManager> m;
};

TEST_F(PluginWatchdogTest, ALoopingPluginGetsTheNoticeAndStopInterruptsIt) {
    // Bounded, so that a watchdog that never fires fails the test instead
    // of hanging it.
    add("spin.py", "Spin",
        "        import time\n"
        "        global spun\n"
        "        spun = 'started'\n"
        "        end = time.time() + 60\n"
        "        while time.time() < end:\n"
        "            pass\n"
        "        spun = 'ran out'\n");
    int refreshes = 0;
    QString shot;
    QString message;
    PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
        ++refreshes;
        auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
        // Inside the lambda a fatal assertion returns from the lambda alone, which is enough to
        // avoid using a null dialog below.
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Plug-in still running");
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        // Waiting for the third call proves that the notice is refreshed while the plug-in is
        // busy. Title, visibility and modality are checked on every call, but the text and picture
        // are taken once, while the dialog still exists.
        if (refreshes == 3) {
            message = dialog->message();
            shot = screenshot(dialog, "plugin-still-running.png");
            // The user's click, delivered by the event loop the notice turns.
            QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
        }
    });
    QElapsedTimer clock;
    clock.start();
    // Blocks until the plug-in has ended, so the observer above and the click it schedules both
    // run inside this call.
    m->runAction("menu", "job", "Spin");
    const qint64 took = clock.elapsed();
    // The limit lies far below the loop's 60 seconds, so a plug-in that merely ran out cannot
    // pass, yet it leaves room for a slow machine.
    EXPECT_LT(took, 20000) << "the Stop ended the plug-in";
    EXPECT_GE(took, 300) << "no notice before the delay";
    EXPECT_GE(refreshes, 3);
    EXPECT_TRUE(message.contains("\"Spin\"")) << message.toStdString();
    // Had the loop ended by itself, the last line of the plug-in would have changed this to "ran
    // out".
    EXPECT_EQ(plugintest::mainContext().getVariable("spun").toString(), "started");
    EXPECT_FALSE(QImage(shot).isNull());

    // The user is told it was stopped (not that it failed), and the log has it.
    QApplication::processEvents();
    const QList<QMessageBox*> boxes = pluginBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->windowTitle(), "Plug-in stopped");
    EXPECT_EQ(boxes.first()->text(), "The plug-in \"Spin\" was stopped.");
    screenshot(boxes.first(), "plugin-stopped.png");
    const QString log = plugintest::logOf("PLUGIN").messages().join("\n");
    // The user's message speaks only of stopping, whereas the log keeps the Python exception that
    // carried it out.
    EXPECT_TRUE(log.contains("KeyboardInterrupt")) << log.toStdString();
    closeBoxes();

    // The program goes on: the next plug-in runs, and a quick one gets no
    // notice at all.
    refreshes = 0;
    add("quick.py", "Quick", "        global quick\n        quick = 7\n");
    m->runAction("menu", "job", "Quick");
    EXPECT_EQ(plugintest::mainContext().getVariable("quick").toInt(), 7);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(pluginBoxes().isEmpty());
    // Checked after both runs: neither the interrupted plug-in nor the quick one may leave the
    // watchdog marked as running.
    EXPECT_FALSE(PluginWatchdog::running());
}

TEST_F(PluginWatchdogTest, APluginThatCatchesTheInterruptIsInterruptedAgain) {
    // The first interrupt is swallowed with caught at 1 and the inner loop starts again. The
    // second makes it 2 and is raised onward, so the plug-in ends only when it is interrupted
    // twice.
    add("stubborn.py", "Stubborn",
        "        import time\n"
        "        end = time.time() + 60\n"
        "        caught = 0\n"
        "        while time.time() < end:\n"
        "            try:\n"
        "                while time.time() < end:\n"
        "                    pass\n"
        "            except KeyboardInterrupt:\n"
        "                caught += 1\n"
        "                if caught > 1:\n"
        "                    raise\n");
    bool clicked = false;
    PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
        // Stop is clicked a single time, however often the observer is called. The second
        // interrupt must therefore come from the watchdog and not from another click.
        if (!clicked) {
            clicked = true;
            auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
            QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
        }
    });
    QElapsedTimer clock;
    clock.start();
    m->runAction("menu", "job", "Stubborn");
    // Without a repeated interrupt the loop would last its full 60 seconds and break this limit.
    EXPECT_LT(clock.elapsed(), 20000);
    QApplication::processEvents();
    ASSERT_EQ(pluginBoxes().size(), 1);
    // An interrupt that was caught once and raised later still counts as a stop, not as a failure.
    EXPECT_EQ(pluginBoxes().first()->windowTitle(), "Plug-in stopped");
}

TEST_F(PluginWatchdogTest, ARaisingPluginShowsTypeAndTextWithTheTracebackBehind) {
    // Raises at once, long before the notice delay, so this covers the failure message without the
    // watchdog's dialog.
    add("raise.py", "Raiser", "        raise ValueError('the farm said no')\n");
    m->runAction("menu", "job", "Raiser");
    QApplication::processEvents();
    const QList<QMessageBox*> boxes = pluginBoxes();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowTitle(), "Plug-in failed");
    EXPECT_EQ(box->text(), "The plug-in \"Raiser\" failed.");
    // The short text has the last line of the traceback, type and message; the whole traceback
    // stays in the detailed text, where "in run" names the function that raised.
    EXPECT_EQ(box->informativeText(), "ValueError: the farm said no");
    EXPECT_TRUE(box->detailedText().contains("Traceback")) << box->detailedText().toStdString();
    EXPECT_TRUE(box->detailedText().contains("in run")) << box->detailedText().toStdString();
    EXPECT_FALSE(box->isModal()) << "the window stays usable";
    const QString png = screenshot(box, "plugin-failed.png");
    // A null image would mean that the picture was not written or cannot be read back.
    EXPECT_FALSE(QImage(png).isNull());
    const QString log = plugintest::logOf("PLUGIN").messages().join("\n");
    EXPECT_TRUE(log.contains("ValueError: the farm said no")) << log.toStdString();
}

TEST_F(PluginWatchdogTest, FilesThatDoNotLoadAreListedInOneWarning) {
    // The four files cover different outcomes: one cannot be compiled, one fails while its class
    // body runs, one is good, and one loads but defines no UserUIPlugin.
    writePlugin("load/a_syntax.py", "class UserUIPlugin(object):\n    def (:\n");
    writePlugin("load/b_raises.py", "class UserUIPlugin(object):\n    name = 'B'\n    x = 1 / 0\n");
    writePlugin("load/c_good.py",
                menuPluginCode({"name = 'Good'", "type = 'menu'", "context = 'job'"}));
    writePlugin("load/d_helper.py", "HELPER = 1\n");
    // Loads the whole folder in one call. The two bad files must not keep c_good.py, which sorts
    // after them, from being entered.
    m->addMenuPluginsFromDirectory(folder() + "/load", QString());
    EXPECT_EQ(m->pluginNames("menu", "job"), QStringList{"Good"});
    QApplication::processEvents();
    const QList<QMessageBox*> boxes = pluginBoxes();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowTitle(), "Plug-ins not loaded");
    // The helper module counts neither as a plug-in nor as a failure, hence 2 and not 3.
    EXPECT_EQ(box->text(), "2 plug-in files could not be loaded.");
    const QStringList lines = box->informativeText().split('\n');
    // Must be fatal, because the next checks index both lines. They also fix the order, with
    // a_syntax.py before b_raises.py.
    ASSERT_EQ(lines.size(), 2) << box->informativeText().toStdString();
    EXPECT_TRUE(lines[0].contains("a_syntax.py: SyntaxError")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("b_raises.py: ZeroDivisionError")) << lines[1].toStdString();
    screenshot(box, "plugins-not-loaded.png");
}

}  // namespace
