// A long run on a big farm, left out of the suite (bench/soak runs it).
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QVector>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// A long run on a big farm (bench/soak runs it): memory after the first
// five minutes, and processor time against the farm's steady changes.
TEST(WholeProgram, DISABLED_SoakOnABigFarm) {
    const int minutes = qEnvironmentVariableIsSet("VN_SOAK_MINUTES")
                            ? qEnvironmentVariableIntValue("VN_SOAK_MINUTES")
                            : 20;
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 5000;
    farm.workers = 200;
    farm.runForSeconds = minutes * 60 + 600;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists(180000)) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-soak-start").isEmpty());

    const int step = 30;
    QElapsedTimer clock;
    clock.start();
    double cpu = world.cpuSeconds();
    qint64 opens = vntest::tcpPassiveOpens();
    qint64 atFive = 0;
    qint64 last = 0;
    QVector<double> cpuPercents;
    for (int t = step; t <= minutes * 60; t += step) {
        while (clock.elapsed() < t * 1000) {
            QThread::msleep(200);
        }
        ASSERT_TRUE(world.program.running()) << world.output().toStdString();
        const double nowCpu = world.cpuSeconds();
        const qint64 nowOpens = vntest::tcpPassiveOpens();
        last = world.rssKb() / 1024;
        if (t == 5 * 60) {
            atFive = last;
        }
        cpuPercents.append((nowCpu - cpu) / step * 100);
        std::printf("SOAK t=%4ds rss_mb=%5lld cpu_percent=%5.1f connections=%lld\n", t,
                    static_cast<long long>(last), cpuPercents.last(),
                    static_cast<long long>(nowOpens - opens));
        std::fflush(stdout);
        cpu = nowCpu;
        opens = nowOpens;
    }
    EXPECT_FALSE(world.screenshot("whole-program-soak-end").isEmpty());
    if (atFive > 0) {
        figure(QStringLiteral("soak rss_mb_at_5min=%1 rss_mb_at_end=%2 growth_percent=%3")
                   .arg(atFive)
                   .arg(last)
                   .arg((last - atFive) * 100.0 / atFive, 0, 'f', 1));
        EXPECT_LE(last, atFive * 1.05) << "memory grew by more than 5 % after five minutes";
    }
}

}  // namespace
