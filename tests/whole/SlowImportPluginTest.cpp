// A plug-in file whose import takes 15 s (a time.sleep at module level, as
// a plug-in that waits on a slow file server at import does): the program's
// GUI thread answers the window manager's pings within two seconds while
// the import runs, with the still-running notice and its Stop up after a
// few seconds. A menu plug-in is loaded once the main window is up; a
// panel plug-in is loaded (and its file run again for its builds, twice)
// while the window is made, under the splash screen.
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

// Marks each import's start and end with a line in a file the test reads.
QString slowImport(const QString& started, const QString& ended) {
    return QStringLiteral(
               "import time\n"
               "with open('%1', 'a') as _f:\n"
               "    _f.write('x\\n')\n"
               "time.sleep(15)\n"
               "with open('%2', 'a') as _f:\n"
               "    _f.write('x\\n')\n")
        .arg(started, ended);
}

// Lines in a marker file (0 while it does not exist).
int lines(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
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
        // Panels are loaded before the main window shows, so while a panel's
        // import runs the window that answers is the splash: look for either
        // by the program's name alone.
        ASSERT_TRUE(world.startProgram(&why, QString(), {}, QStringLiteral("Vorn!")))
            << why.toStdString();
        // startProgram returns once the GUI thread answered a second of pings.
        const qint64 answeredAfterMs = clock.elapsed() - 1000;
        const bool importRunning = lines(started) > lines(ended);
        // Pinged through every run of the file (a panel's runs twice), and a
        // little after.
        world.startPing(40, QStringLiteral("Vorn!"));
        const bool importsEnded = vntest::waitFor(
            [&] { return lines(started) >= 1 && lines(ended) == lines(started); }, 60000);
        const qint64 importsEndedMs = clock.elapsed();
        const PingRun run = world.finishPing(60000);
        figure(QStringLiteral("slow-import-%1 answered_ms=%2 answered_during_import=%3 "
                              "imports=%4 imports_ended_ms=%5 %6")
                   .arg(c.kind)
                   .arg(answeredAfterMs)
                   .arg(importRunning ? "yes" : "no")
                   .arg(lines(started))
                   .arg(importsEndedMs)
                   .arg(pingText(run)));
        EXPECT_FALSE(
            world.screenshot(QStringLiteral("whole-program-slow-import-%1").arg(c.kind)).isEmpty());
        ASSERT_TRUE(importsEnded) << world.output().toStdString();
        EXPECT_LT(answeredAfterMs, importsEndedMs - 5000)
            << "the program answered only once the import had ended";
        expectAnswering(run, "while the import runs");
        EXPECT_TRUE(world.program.running()) << world.output().toStdString();
    }
}

}  // namespace
