// A plug-in file whose import takes 15 s (a time.sleep at module level, as
// a plug-in that waits on a slow file server at import does): the main
// window comes up and answers the window manager's pings within two
// seconds while the import still runs, for a menu plug-in (loaded once the
// window is up) and for a panel plug-in (loaded while the window is made).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

bool writeFile(const QString& name, const QString& text) {
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Marks the import's start and end with files the test looks at.
QString slowImport(const QString& started, const QString& ended) {
    return QStringLiteral(
               "import time\n"
               "open('%1', 'a').close()\n"
               "time.sleep(15)\n"
               "open('%2', 'a').close()\n")
        .arg(started, ended);
}

TEST(WholeProgram, APluginWhoseImportTakesFifteenSecondsLeavesTheWindowAnswering) {
    struct Case {
        const char* kind;
        const char* file;  // below the application directory
        QString body;      // the plug-in class after the slow import
    };
    const QList<Case> cases = {
        {"menu", "plugins/menus/jobList/zz_slow_import.py",
         "class UserUIPlugin(object):\n"
         "    name = 'Slow import'\n"
         "    type = 'menu'\n"
         "    context = 'job'\n"
         "    def run(self, jobs, user_response):\n"
         "        return None\n"},
        {"panel", "plugins/panels/zz_slow_import.py",
         "from PythonQt import QtGui\n"
         "class UserUIPlugin(object):\n"
         "    name = 'Slow import'\n"
         "    type = 'panel'\n"
         "    context = 'panel'\n"
         "    def build_layout(self):\n"
         "        layout = QtGui.QVBoxLayout()\n"
         "        layout.addWidget(QtGui.QLabel('Slow import'))\n"
         "        return layout\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WholeProgramWorld world;
        QString why;
        WholeProgramWorld::Farm farm;
        farm.jobs = 40;
        farm.workers = 10;
        ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
        const QString started = world.path("import-started");
        const QString ended = world.path("import-ended");
        ASSERT_TRUE(writeFile(world.appDir + "/" + c.file, slowImport(started, ended) + c.body));

        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
        // startProgram returns once the window answered a second of pings.
        const qint64 answeredAfterMs = clock.elapsed() - 1000;
        const bool importRunning = QFileInfo::exists(started) && !QFileInfo::exists(ended);
        const bool importStarted =
            vntest::waitFor([&] { return QFileInfo::exists(started); }, 30000);
        const qint64 importStartedMs = clock.elapsed();
        // Pinged through whatever is left of the import, and a little after.
        world.startPing(QFileInfo::exists(ended) ? 2 : 18);
        const bool importEnded = vntest::waitFor([&] { return QFileInfo::exists(ended); }, 40000);
        const qint64 importEndedMs = clock.elapsed();
        const PingRun run = world.finishPing(40000);
        figure(QStringLiteral("slow-import-%1 window_answered_ms=%2 import_seen_ms=%3 "
                              "import_ended_ms=%4 answered_during_import=%5 %6")
                   .arg(c.kind)
                   .arg(answeredAfterMs)
                   .arg(importStartedMs)
                   .arg(importEndedMs)
                   .arg(importRunning ? "yes" : "no")
                   .arg(pingText(run)));
        EXPECT_FALSE(
            world.screenshot(QStringLiteral("whole-program-slow-import-%1").arg(c.kind)).isEmpty());
        ASSERT_TRUE(importStarted && importEnded) << world.output().toStdString();
        EXPECT_LT(answeredAfterMs, importEndedMs - 5000)
            << "the window came up only once the import had ended";
        expectAnswering(run, "while the import runs");
        EXPECT_TRUE(world.program.running()) << world.output().toStdString();
    }
}

}  // namespace
