// A menu plug-in of the job list run as a user runs it (a row chosen, right
// click, the menu's last entry), and what the running program does around
// it: a question that raises, a run that prints without end, a window
// close and an end-of-program signal during a long run.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

bool writeFile(const QString& name, const QString& text) {
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// xdotool on the program's own display.
bool xdotool(const WholeProgramWorld& world, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(world.program.process.processEnvironment());
    p.start("xdotool", args);
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

// Whether a window of that title is shown.
bool windowShown(const WholeProgramWorld& world, const QString& title) {
    return xdotool(world, {"search", "--onlyvisible", "--name", title});
}

// A job-list plug-in whose group sorts after every other: the last entry of
// the job list's context menu. `body` is the class's methods.
QString lastMenuPlugin(const QString& name, const QString& body) {
    return QStringLiteral(
               "import os, time\n"
               "class UserUIPlugin(object):\n"
               "    name = '%1'\n"
               "    type = 'menu'\n"
               "    context = 'job'\n"
               "    group = 'zzz'\n"
               "%2")
        .arg(name, body);
}

// The plug-in's file in the installed program, the program started on a
// small farm and its lists loaded.
void startWith(WholeProgramWorld& world, const QString& plugin) {
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    farm.rate = 0;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(
        writeFile(world.appDir + "/plugins/menus/jobList/zz_whole_program_test.py", plugin));
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
}

// A row of the job list chosen, its context menu, the last entry.
bool runLastEntry(const WholeProgramWorld& world) {
    const QString x = QStringLiteral("190");
    const QString y = QStringLiteral("240");
    return xdotool(world, {"mousemove", x, y, "click", "1", "sleep", "0.5"}) &&
           xdotool(world, {"mousemove", x, y, "click", "3", "sleep", "0.7", "key", "Up", "sleep",
                           "0.3", "key", "Return"});
}

QJsonObject settingsOf(const QString& path) {
    return QJsonDocument::fromJson(WholeProgramWorld::readFile(path).toUtf8()).object();
}

TEST(WholeProgram, AMenuPluginWhoseQuestionRaisesIsNotRunAndSaysSo) {
    WholeProgramWorld world;
    const QString asked = world.path("asked");
    const QString ran = world.path("ran");
    startWith(
        world,
        lastMenuPlugin("Remove everything",
                       QStringLiteral("    def askUser(self, jobs):\n"
                                      "        open('%1', 'a').close()\n"
                                      "        return {'text': 'Remove %s?' % jobs[0]['no such']}\n"
                                      "    def run(self, jobs, user_response):\n"
                                      "        open('%2', 'a').close()\n"
                                      "        return None\n")
                           .arg(asked, ran)));
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(runLastEntry(world));
    ASSERT_TRUE(vntest::waitFor([&] { return QFileInfo::exists(asked); }, 20000))
        << "the question was not asked:\n"
        << world.output().right(3000).toStdString();
    // The failure is told in the window, as a failed run is; by then the
    // run would have been called.
    const bool told = vntest::waitFor([&] { return windowShown(world, "Plug-in failed"); }, 20000);
    // Answered pings: the box has been painted.
    world.ping(0.5, 10);
    world.screenshot("whole-program-raising-question");
    figure(QStringLiteral("raising-question told=%1 ran=%2")
               .arg(told ? "yes" : "no", QFileInfo::exists(ran) ? "yes" : "no"));
    EXPECT_TRUE(told) << world.output().right(3000).toStdString();
    EXPECT_FALSE(QFileInfo::exists(ran)) << "run() was called without an answer";
    EXPECT_TRUE(world.program.running());
}

TEST(WholeProgram, AMenuPluginPrintingHundredsOfMegabytesLeavesLiveMemoryBounded) {
    WholeProgramWorld world;
    const QString ended = world.path("ended");
    startWith(world,
              lastMenuPlugin("Loud", QStringLiteral("    def run(self, jobs, user_response):\n"
                                                    "        for i in range(3):\n"
                                                    "            print('x' * 100000000)\n"
                                                    "        open('%1', 'a').close()\n"
                                                    "        return None\n")
                                         .arg(ended)));
    if (HasFatalFailure()) {
        return;
    }
    QString why;
    const qint64 before = world.liveRssKb(&why);
    ASSERT_GE(before, 0) << why.toStdString();
    ASSERT_TRUE(runLastEntry(world));
    ASSERT_TRUE(vntest::waitFor([&] { return QFileInfo::exists(ended); }, 120000))
        << world.output().right(3000).toStdString();
    // Until the window answers again: the output has reached the boxes.
    const vntest::PingRun settled = world.ping(1, 60);
    const qint64 after = world.liveRssKb(&why);
    ASSERT_GE(after, 0) << why.toStdString();
    world.screenshot("whole-program-loud-plugin");
    figure(QStringLiteral("loud-plugin printed_mb=300 live_before_mb=%1 live_after_mb=%2 "
                          "growth_mb=%3 answered=%4")
               .arg(before / 1024)
               .arg(after / 1024)
               .arg((after - before) / 1024)
               .arg(settled.answered));
    EXPECT_GT(settled.answered, 0);
    EXPECT_LT(after - before, 100 * 1024) << "live memory grew with what was printed";
    EXPECT_TRUE(world.program.running());
}

// A run that goes on for `seconds` (or until stopped), marking its start
// and its end; a stubborn one swallows the interrupt of Stop.
QString longRun(const QString& started, const QString& ended, int seconds, bool stubborn) {
    const QString wait = stubborn ? QStringLiteral(
                                        "            try:\n"
                                        "                time.sleep(0.05)\n"
                                        "            except KeyboardInterrupt:\n"
                                        "                pass\n")
                                  : QStringLiteral("            time.sleep(0.05)\n");
    return QStringLiteral(
               "    def run(self, jobs, user_response):\n"
               "        open('%1', 'a').close()\n"
               "        end = time.time() + %3\n"
               "        while time.time() < end:\n"
               "%4"
               "        open('%2', 'a').close()\n"
               "        return None\n")
        .arg(started, ended)
        .arg(seconds)
        .arg(wait);
}

// The long run started from the menu and under way long enough for the
// still-running notice.
bool startedWithItsNotice(const WholeProgramWorld& world, const QString& started) {
    return runLastEntry(world) &&
           vntest::waitFor([&] { return QFileInfo::exists(started); }, 20000) &&
           vntest::waitFor([&] { return windowShown(world, "Plug-in still running"); }, 15000);
}

TEST(WholeProgram, AWindowCloseDuringALongPluginRunIsCarriedOutWhenTheRunEnds) {
    WholeProgramWorld world;
    const QString started = world.path("started");
    const QString ended = world.path("ended");
    startWith(world, lastMenuPlugin("Long", longRun(started, ended, 10, false)));
    if (HasFatalFailure()) {
        return;
    }
    // The still-running notice is up (modal): then the close button.
    ASSERT_TRUE(startedWithItsNotice(world, started)) << world.output().right(3000).toStdString();
    world.screenshot("whole-program-close-during-run");
    QElapsedTimer clock;
    clock.start();
    const bool closed = world.closeProgram(40000);
    figure(QStringLiteral("close-during-run closed=%1 ms=%2 run_ended=%3")
               .arg(closed ? "yes" : "no")
               .arg(clock.elapsed())
               .arg(QFileInfo::exists(ended) ? "yes" : "no"));
    ASSERT_TRUE(closed) << "the window stayed after the run:\n"
                        << world.output().right(3000).toStdString();
    EXPECT_TRUE(QFileInfo::exists(ended)) << "the run was cut short";
    EXPECT_EQ(world.program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(world.program.process.exitCode(), 0);
    EXPECT_TRUE(settingsOf(world.settingsFile).contains("STATE_GEOMETRY"));
}

TEST(WholeProgram, SigtermDuringALongPluginRunEndsWithinSecondsWithTheStateSaved) {
    struct Case {
        const char* what;
        bool stubborn;
    };
    for (const Case& c : {Case{"a run that stops when stopped", false},
                          Case{"a run that swallows the interrupt", true}}) {
        SCOPED_TRACE(c.what);
        WholeProgramWorld world;
        const QString started = world.path("started");
        const QString ended = world.path("ended");
        startWith(world, lastMenuPlugin("Long", longRun(started, ended, 120, c.stubborn)));
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startedWithItsNotice(world, started))
            << world.output().right(3000).toStdString();
        QElapsedTimer clock;
        clock.start();
        world.program.signal(SIGTERM);
        const bool ended_ = world.program.process.waitForFinished(30000);
        const qint64 ms = clock.elapsed();
        const QJsonObject saved = settingsOf(world.settingsFile);
        figure(QStringLiteral("sigterm-during-run stubborn=%1 ended=%2 ms=%3 exit=%4 "
                              "geometry_saved=%5")
                   .arg(c.stubborn ? "yes" : "no", ended_ ? "yes" : "no")
                   .arg(ms)
                   .arg(world.program.process.exitCode())
                   .arg(saved.contains("STATE_GEOMETRY") ? "yes" : "no"));
        ASSERT_TRUE(ended_) << world.output().right(3000).toStdString();
        EXPECT_LT(ms, 10000);
        EXPECT_EQ(world.program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(world.program.process.exitCode(), 0);
        EXPECT_TRUE(saved.contains("STATE_GEOMETRY")) << world.output().right(3000).toStdString();
        EXPECT_TRUE(saved.contains("STATE_WINDOW"));
    }
}

}  // namespace
