// The installed program at rest on a healthy farm of 300 jobs, its lists
// loaded: its processor time and its connections to the farm over 30 s.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

TEST(WholeProgram, AtRestOnAHealthyFarmItCostsAlmostNothing) {
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-at-rest").isEmpty());

    const double cpu0 = world.cpuSeconds();
    const qint64 opens0 = vntest::tcpPassiveOpens();
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(30);  // the measured time itself
    const double seconds = clock.elapsed() / 1000.0;
    const double cpuPercent = (world.cpuSeconds() - cpu0) / seconds * 100;
    const qint64 connections = vntest::tcpPassiveOpens() - opens0;
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    figure(QStringLiteral("at-rest cpu_percent=%1 connections_per_30s=%2 rss_mb=%3")
               .arg(cpuPercent, 0, 'f', 1)
               .arg(connections * 30.0 / seconds, 0, 'f', 0)
               .arg(world.rssKb() / 1024));
    EXPECT_LE(cpuPercent, 5.0);
    EXPECT_LE(connections * 30.0 / seconds, 10.0);
}

}  // namespace
