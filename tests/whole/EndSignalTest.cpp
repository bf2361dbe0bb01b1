// Asked to end by a signal (a logout, a kill, a service manager), the
// program ends as a close ends it: its window state is saved.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::qBuiltPath;
using vntest::WholeProgramWorld;

TEST(WholeProgram, SigtermSavesTheWindowStateAsACloseDoes) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    world.waitForLists();
    // The first start: nothing of the window is saved yet.
    EXPECT_FALSE(WholeProgramWorld::readJsonObject(world.settingsFile).contains("STATE_GEOMETRY"));
    QElapsedTimer clock;
    clock.start();
    world.program.signal(SIGTERM);
    const bool ended = world.program.process.waitForFinished(30000);
    const qint64 ms = clock.elapsed();
    const QJsonObject saved = WholeProgramWorld::readJsonObject(world.settingsFile);
    figure(QStringLiteral("sigterm ended=%1 ms=%2 exit=%3 crashed=%4 geometry_saved=%5")
               .arg(ended ? "yes" : "no")
               .arg(ms)
               .arg(world.program.process.exitCode())
               .arg(world.program.process.exitStatus() == QProcess::CrashExit ? "yes" : "no")
               .arg(saved.contains("STATE_GEOMETRY") ? "yes" : "no"));
    ASSERT_TRUE(ended) << world.output().toStdString();
    EXPECT_EQ(world.program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(world.program.process.exitCode(), 0);
    EXPECT_TRUE(saved.contains("STATE_GEOMETRY")) << world.output().toStdString();
    EXPECT_TRUE(saved.contains("STATE_WINDOW"));
    EXPECT_TRUE(saved.contains("STATE_THEME"));
    const QString log = WholeProgramWorld::readFile(world.logPath());
    EXPECT_TRUE(log.contains("Signal 15 received")) << log.right(2000).toStdString();
}

// A signal that comes while the start still turns the event loop of its
// own (here the warning that the farm's Python module cannot be imported,
// up before the program's event loop runs) ends the program too.
TEST(WholeProgram, SigtermDuringTheStartsWarningEndsTheProgram) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 20;
    farm.workers = 4;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    // The installation's helper module without the farm's module beside it.
    const QString python = world.path("python-without-vn");
    ASSERT_TRUE(QDir().mkpath(python));
    ASSERT_TRUE(QFile::copy(qBuiltPath(VN_PYTHON_DIR) + "/vnUtils.py", python + "/vnUtils.py"));
    world.programEnvironment.insert("PYTHONPATH", python);
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    const auto warning = world.ping(1, 60, QStringLiteral("VornUI: An error has occurred"));
    ASSERT_TRUE(warning.ran && warning.answered > 0) << warning.text.toStdString() << "\n"
                                                     << world.output().toStdString();
    const QString shot = world.screenshot("sigterm_during_start_warning");
    EXPECT_FALSE(shot.isEmpty());
    QElapsedTimer clock;
    clock.start();
    world.program.signal(SIGTERM);
    const bool ended = world.program.process.waitForFinished(30000);
    figure(QStringLiteral("sigterm_during_start ended=%1 ms=%2 exit=%3")
               .arg(ended ? "yes" : "no")
               .arg(clock.elapsed())
               .arg(world.program.process.exitCode()));
    ASSERT_TRUE(ended) << "the program went on after the signal\n"
                       << world.output().right(3000).toStdString();
    EXPECT_EQ(world.program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(world.program.process.exitCode(), 0);
    EXPECT_TRUE(WholeProgramWorld::readJsonObject(world.settingsFile).contains("STATE_GEOMETRY"))
        << "the window state is saved as a close saves it";
}

}  // namespace
