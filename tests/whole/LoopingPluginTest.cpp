// A panel plug-in whose build_layout loops for 10 s each time the job list
// is brought up to date (after its first build): the window answers the
// window manager's pings within two seconds throughout.
#include <gtest/gtest.h>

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
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

QString panel(const QString& name, const QString& atImport, const QString& inBuild) {
    return QStringLiteral(
               "import os, time\n"
               "%2"
               "from PythonQt import QtGui\n"
               "class UserUIPlugin(object):\n"
               "    name = '%1'\n"
               "    type = 'panel'\n"
               "    context = 'panel'\n"
               "    update_on_farm_change = True\n"
               "    def build_layout(self):\n"
               "%3"
               "        layout = QtGui.QVBoxLayout()\n"
               "        layout.addWidget(QtGui.QLabel('%1'))\n"
               "        return layout\n")
        .arg(name, atImport, inBuild);
}

TEST(WholeProgram, APanelThatLoopsInItsBuildLeavesTheWindowAnswering) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    const QString marker = world.path("build-looping");
    // Its first build (made with the window) returns at once; every later
    // one loops for 10 s, the first of them after the list's first load.
    ASSERT_TRUE(writeFile(
        world.appDir + "/plugins/panels/zz_looping_panel.py",
        panel(
            "Looping panel", "",
            QStringLiteral("        import builtins\n"
                           "        builtins._vn_builds = getattr(builtins, '_vn_builds', 0) + 1\n"
                           "        if builtins._vn_builds > 1:\n"
                           "            open('%1', 'a').close()\n"
                           "            end = time.time() + 10\n"
                           "            while time.time() < end:\n"
                           "                pass\n")
                .arg(marker))));
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    world.startPing(75);
    QElapsedTimer clock;
    clock.start();
    // The job list's first load, or its poll once a minute, builds it again.
    const bool looped = vntest::waitFor([&] { return QFileInfo::exists(marker); }, 70000);
    const qint64 loopedAfter = clock.elapsed();
    const PingRun run = world.finishPing(100000);
    figure(QStringLiteral("looping-panel-build looped=%1 after_ms=%2 %3")
               .arg(looped ? "yes" : "no")
               .arg(loopedAfter)
               .arg(pingText(run)));
    EXPECT_FALSE(world.screenshot("whole-program-looping-panel").isEmpty());
    ASSERT_TRUE(looped) << world.output().toStdString();
    ASSERT_LT(loopedAfter + 12000, 75000) << "the pings did not cover the whole loop";
    expectAnswering(run, "while build_layout loops");
    EXPECT_TRUE(world.program.running()) << world.output().toStdString();
}

}  // namespace
