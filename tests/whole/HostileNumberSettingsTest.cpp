// A settings file whose numbers no Preferences editor would have let
// through (written by hand, by a script, or by a store row): a log refresh
// every 0 minutes with auto refresh on, a status icon size "nan". The
// program reads them within their bounds: it rests, and its status buttons
// stay.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::WholeProgramWorld;

TEST(WholeProgram, ANumberSettingOutOfItsBoundsNeitherSpinsNorHides) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 40;
    farm.workers = 10;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    {
        QJsonObject settings;
        settings.insert(QStringLiteral("VORN_AUTO_REFRESH_LOGS"), true);
        settings.insert(QStringLiteral("VORN_AUTO_REFRESH_LOG_INTERVAL"), 0);
        settings.insert(QStringLiteral("UI_STATUS_BUTTON_ICON_SIZE"), QStringLiteral("nan"));
        QFile file(world.path("vornui.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
    }
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-hostile-number-settings").isEmpty());

    const double cpu0 = world.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(15);  // the measured time itself
    const double seconds = clock.elapsed() / 1000.0;
    const double cpuPercent = (world.cpuSeconds() - cpu0) / seconds * 100;
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    figure(QStringLiteral("hostile-number-settings cpu_percent=%1").arg(cpuPercent, 0, 'f', 1));
    // A log refresh every 0 ms took a whole core.
    EXPECT_LE(cpuPercent, 10.0);
}

}  // namespace
