// A settings folder that takes no files: the program starts all the same
// and says at once, in its error bar, that what the user changes is lost.

#include <gtest/gtest.h>

#include <QDir>

#include "UnwritableFolder.h"
#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::WholeProgramWorld;
TEST(WholeProgram, AnUnwritableSettingsFolderIsToldInTheErrorBar) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    const QString folder = world.path("settings");
    ASSERT_TRUE(QDir().mkpath(folder));
    vntest::ReadOnlyFolder readOnly(folder);
    ASSERT_TRUE(readOnly.locked());
    ASSERT_TRUE(world.startProgram(&why, folder + "/vornui.json")) << why.toStdString();
    world.waitForLists();
    const QString shot = world.screenshot("whole-program-unwritable-settings");
    const int red = vntest::errorBarPixels(shot);
    const QString log = WholeProgramWorld::readFile(world.logPath());
    figure(QStringLiteral("unwritable-settings error_bar_pixels=%1 logged=%2")
               .arg(red)
               .arg(log.contains("could not be written") ? "yes" : "no"));
    EXPECT_GT(red, 1000) << "no error bar on the screen";
    EXPECT_TRUE(log.contains(
        QStringLiteral("The settings file %1/vornui.json could not be written").arg(folder)))
        << log.right(2000).toStdString();
    PingRun run = world.ping(5, 10);
    expectAnswering(run, "with an unwritable settings folder");
}

}  // namespace
