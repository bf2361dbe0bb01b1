// Python that does not return, wherever the program enters it (a plug-in
// file's import, a panel's build, a level function, a menu plug-in's run),
// gets the "still running" notice and its Stop; before the notice the
// window keeps turning its events; a run that ignores Stop is given up with
// a word in the window while the window works on; and no plug-in starts
// while another is paused below a turn of the event loop. Every looping
// plug-in here ends by itself after 20 s, so a watchdog that does not act
// fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "PluginTestSupport.h"
#include "model/LevelFunctions.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "plugin/pack/MenuPlugin.h"
#include "plugin/pack/MenuPluginJobContext.h"
#include "plugin/pack/PanelPlugin.h"
#include "python/PythonQtWatchdog.h"
#include "ui/dialog/StillRunningDialog.h"
#include "ui/pluginview/PanelPluginWidget.h"

namespace {

using plugin::PluginManager;
using plugin::PluginWatchdog;
using plugin::pack::MenuPlugin;
using plugintest::menuPluginCode;

// A loop of bytecodes and a sleep inside one C call, both bounded.
const QString kSpinTwentySeconds = QStringLiteral(
    "import time\n"
    "_vn_end = time.time() + 20\n"
    "while time.time() < _vn_end:\n"
    "    pass\n");
const QString kSleepTwentySeconds = QStringLiteral("import time\ntime.sleep(20)\n");

QString indentedBy(const QString& code, int spaces) {
    QString out;
    for (const QString& line : code.split('\n', Qt::SkipEmptyParts)) {
        out += QString(spaces, ' ') + line + '\n';
    }
    return out;
}

QString spinningPanelCode(const QString& atImport, const QString& inBuild) {
    return atImport +
           "from PythonQt import QtGui\n"
           "class UserUIPlugin(object):\n"
           "    name = 'Spinning panel'\n"
           "    type = 'panel'\n"
           "    context = 'panel'\n"
           "    def build_layout(self):\n" +
           indentedBy(inBuild, 8) +
           "        layout = QtGui.QVBoxLayout()\n"
           "        layout.addWidget(QtGui.QLabel('built'))\n"
           "        return layout\n";
}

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
    for (QMessageBox* box : visiblePluginBoxes()) {
        box->close();
    }
    QApplication::processEvents();
}

class PythonEntryWatchdogTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        plugintest::PluginTest::SetUp();
        // What the plug-ins here leave in the interpreter, which lives for
        // the process: a second round read the first one's and took a
        // refused plug-in for one that ran.
        plugintest::runPython(
            QStringLiteral("for _vn_name in ('stubborn', 'refused_quick', 'refused_slow_runs',\n"
                           "                 'refused_other_ran'):\n"
                           "    globals().pop(_vn_name, None)\n"));
        closePluginBoxes();
        plugintest::useFakeFarm();
        m = PluginManager::me();
        m->setMainWindow(window_.get());
        m->init();
        MenuPlugin::addContext("job", std::make_shared<plugin::pack::MenuPluginJobContext>());
        window_->selectJob(1, "running", "ann");
        PythonQtWatchdog::setResponsiveDelayMs(100);
        PythonQtWatchdog::setNoticeDelayMs(300);
        PythonQtWatchdog::setAbandonDelayMs(300);
    }
    void TearDown() override {
        PluginWatchdog::setNoticeObserver({});
        PythonQtWatchdog::setResponsiveDelayMs(0);
        PythonQtWatchdog::setNoticeDelayMs(0);
        PythonQtWatchdog::setAbandonDelayMs(0);
        closePluginBoxes();
        plugintest::PluginTest::TearDown();
    }
    void addMenu(const QString& file, const QString& name, const QString& run) {
        auto p = std::make_shared<MenuPlugin>(
            writePlugin(
                file, menuPluginCode({"name = '" + name + "'", "type = 'menu'", "context = 'job'"},
                                     "    def run(self, jobs, user_response):\n" + run)),
            QString(), nullptr);
        ASSERT_TRUE(p->valid()) << file.toStdString();
        m->plugins("menu", "job").insert(name, p);
    }
    /// Presses Stop on the first notice and keeps what it said.
    void stopAtFirstNotice() {
        PluginWatchdog::setNoticeObserver([this](QWidget* notice) {
            auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
            ASSERT_NE(dialog, nullptr);
            if (notices++ == 0) {
                noticeText = dialog->message();
                QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
            }
        });
    }
    std::shared_ptr<PluginManager> m;
    int notices = 0;
    QString noticeText;
    QVariant levelKey;
};

TEST_F(PythonEntryWatchdogTest, EveryEntryIntoPythonGetsTheNoticeAndItsStop) {
    struct Case {
        const char* entry;
        QString owner;  // as the notice names it
        std::function<void()> run;
    };
    const QList<Case> cases = {
        {"a menu plug-in file that loops at import", "\"spin_import.py\"",
         [this] {
             MenuPlugin p(
                 writePlugin("spin_import.py", kSpinTwentySeconds + menuPluginCode({"name = 'X'"})),
                 QString(), nullptr);
             EXPECT_FALSE(p.valid());
         }},
        {"a panel file that sleeps at import", "\"sleep_panel.py\"",
         [this] {
             plugin::pack::PanelPlugin p(
                 writePlugin("sleep_panel.py", spinningPanelCode(kSleepTwentySeconds, "")),
                 QString(), nullptr);
             EXPECT_FALSE(p.valid());
         }},
        {"a panel whose build_layout loops", "\"spin_panel.py\"",
         [this] {
             plugin::pack::PanelPlugin p(
                 writePlugin("spin_panel.py", spinningPanelCode("", kSpinTwentySeconds)), QString(),
                 nullptr);
             EXPECT_TRUE(p.valid());
             EXPECT_EQ(p.widget()->content(), nullptr) << "a stopped build shows nothing";
         }},
        {"a level function that loops", "\"level function\"",
         [] {
             model::GetLevelKeyFunction key;
             key.setPython(kSpinTwentySeconds + "level_name = 'late'\n");
             EXPECT_FALSE(key.run(nullptr).isValid());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        notices = 0;
        noticeText.clear();
        stopAtFirstNotice();
        QElapsedTimer clock;
        clock.start();
        c.run();
        EXPECT_LT(clock.elapsed(), 10000) << "Stop ended it";
        EXPECT_GE(notices, 1);
        EXPECT_TRUE(noticeText.contains(c.owner)) << noticeText.toStdString();
        EXPECT_FALSE(PythonQtWatchdog::running());
        closePluginBoxes();
    }
}

TEST_F(PythonEntryWatchdogTest, BeforeTheNoticeTheWindowKeepsTurningItsEvents) {
    PythonQtWatchdog::setNoticeDelayMs(1500);
    addMenu("spin.py", "Spin", indentedBy(kSpinTwentySeconds, 8));
    int ticks = 0;
    int ticksAtNotice = -1;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
        if (ticksAtNotice < 0) {
            ticksAtNotice = ticks;
            auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
            QTimer::singleShot(0, dialog->stopButton(), &QPushButton::click);
        }
    });
    QElapsedTimer clock;
    clock.start();
    m->runAction("menu", "job", "Spin");
    EXPECT_LT(clock.elapsed(), 10000);
    // 1.4 s of turns every 100 ms before the notice, each a tick or more.
    EXPECT_GE(ticksAtNotice, 5) << "the window stood still until the notice";
}

TEST_F(PythonEntryWatchdogTest, APluginThatIgnoresStopIsGivenUpAndTheWindowWorksOn) {
    const QString flag = folder() + "/let-it-end";
    addMenu("stubborn.py", "Stubborn",
            "        import os, time\n"
            "        global stubborn\n"
            "        stubborn = 'ran'\n"
            "        end = time.time() + 20\n"
            // Its test of when to end is in the try too: a stop that came
            // there (a loaded machine runs it long enough) ended the
            // plug-in, which then stopped as asked.
            "        while True:\n"
            "            try:\n"
            "                if time.time() >= end or os.path.exists('" +
                flag +
                "'):\n"
                "                    break\n"
                "                time.sleep(0.01)\n"
                "            except BaseException:\n"
                "                pass\n"
                "        return {'given': 'up'}\n");
    addMenu("quick.py", "Quick", "        global refused_quick\n        refused_quick = 7\n");
    stopAtFirstNotice();
    // What the user does once the run is given up: the window takes input
    // (no modal notice), another plug-in is refused with a word, and then
    // the stubborn one is let go.
    bool acted = false;
    bool modalWhileGivenUp = true;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const bool givenUp = !window_->errorBarMessages.isEmpty() &&
                             window_->errorBarMessages.first().contains("did not stop");
        if (acted || !givenUp) {
            return;
        }
        acted = true;
        modalWhileGivenUp = QApplication::activeModalWidget() != nullptr;
        m->runAction("menu", "job", "Quick");
        QFile(flag).open(QIODevice::WriteOnly);
    });
    watcher.start();
    QElapsedTimer clock;
    clock.start();
    m->runAction("menu", "job", "Stubborn");
    EXPECT_LT(clock.elapsed(), 10000) << "the window never got to let it end";
    ASSERT_TRUE(acted) << window_->errorBarMessages.join('\n').toStdString();
    EXPECT_FALSE(modalWhileGivenUp);
    EXPECT_EQ(window_->errorBarMessages.first(),
              "The plug-in \"Stubborn\" did not stop and was left running; what it returns is "
              "dropped");
    ASSERT_EQ(window_->errorBarMessages.size(), 2);
    EXPECT_EQ(window_->errorBarMessages.at(1),
              "\"Quick\" was not run: the plug-in \"Stubborn\" is still running");
    EXPECT_FALSE(plugintest::mainContext().getVariable("refused_quick").isValid());
    EXPECT_EQ(plugintest::mainContext().getVariable("stubborn").toString(), "ran");
    // The run's end says nothing more: no "stopped" box for a run given up.
    QApplication::processEvents();
    EXPECT_TRUE(visiblePluginBoxes().isEmpty());
    EXPECT_FALSE(PythonQtWatchdog::running());
    // The program goes on: the plug-in refused before runs now.
    m->runAction("menu", "job", "Quick");
    EXPECT_EQ(plugintest::mainContext().getVariable("refused_quick").toInt(), 7);
}

TEST_F(PythonEntryWatchdogTest, NoPluginStartsWhileAnotherIsPausedInATurn) {
    addMenu("slow.py", "Slow",
            "        global refused_slow_runs\n"
            "        refused_slow_runs = globals().get('refused_slow_runs', 0) + 1\n" +
                indentedBy(kSpinTwentySeconds, 8));
    addMenu("other.py", "Other",
            "        global refused_other_ran\n        refused_other_ran = True\n");
    PluginWatchdog::setNoticeObserver([&](QWidget* notice) {
        if (notices++ > 0) {
            return;
        }
        auto* dialog = qobject_cast<ui::dialog::StillRunningDialog*>(notice);
        // Triggers that arrive as events while the notice is up: the same
        // plug-in again, another one, a level function of the lists.
        QTimer::singleShot(0, [this, dialog] {
            m->runAction("menu", "job", "Slow");
            m->runAction("menu", "job", "Other");
            model::GetLevelKeyFunction key;
            key.setPython("level_name = 'row'\n");
            levelKey = key.run(nullptr);
            dialog->stopButton()->click();
        });
    });
    m->runAction("menu", "job", "Slow");
    EXPECT_EQ(plugintest::mainContext().getVariable("refused_slow_runs").toInt(), 1);
    EXPECT_FALSE(plugintest::mainContext().getVariable("refused_other_ran").isValid());
    EXPECT_FALSE(levelKey.isValid());
    EXPECT_EQ(window_->errorBarMessages,
              QStringList({"\"Slow\" was not run: the plug-in \"Slow\" is still running",
                           "\"Other\" was not run: the plug-in \"Slow\" is still running"}));
    // Once it has returned, both run again.
    PluginWatchdog::setNoticeObserver({});
    m->runAction("menu", "job", "Other");
    EXPECT_TRUE(plugintest::mainContext().getVariable("refused_other_ran").toBool());
}

}  // namespace
