// A long run on a big farm, left out of the suite (bench/soak runs it).
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QThread>
#include <QVector>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// Mean resident memory in MiB of the samples (seconds, MiB) taken in
// [from, to); 0 without any.
double meanRssMb(const QVector<QPair<int, qint64>>& samples, int from, int to) {
    double sum = 0;
    int n = 0;
    for (const auto& sample : samples) {
        if (sample.first >= from && sample.first < to) {
            sum += sample.second;
            ++n;
        }
    }
    return n > 0 ? sum / n : 0;
}

// A long run on a big farm (bench/soak runs it): memory after the first
// five minutes, and processor time against the farm's steady changes.
//
// The resident size swings by a third within a minute (the program asks
// the farm every minute, the pool threads and their reply buffers come and
// go, the allocator keeps what was freed), so one sample at minute five
// against one at the end measures where each fell in its swing, not
// growth: the memory is sampled every two seconds, and the mean of the
// three minutes after minute five is compared with the mean of the last
// three.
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
    const int sampleMs = 2000;
    QElapsedTimer clock;
    clock.start();
    double cpu = world.cpuSeconds();
    qint64 opens = vntest::tcpPassiveOpens();
    qint64 atFive = 0;
    qint64 last = 0;
    QVector<double> cpuPercents;
    QVector<QPair<int, qint64>> samples;
    qint64 nextSampleMs = 0;
    for (int t = step; t <= minutes * 60; t += step) {
        while (clock.elapsed() < t * 1000) {
            if (clock.elapsed() >= nextSampleMs) {
                samples.append({static_cast<int>(clock.elapsed() / 1000), world.rssKb() / 1024});
                nextSampleMs += sampleMs;
            }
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
    // Three minutes each, or halves of what follows minute five in a
    // shorter run.
    const int end = minutes * 60;
    const int window = qMin(180, (end - 5 * 60) / 2);
    if (window >= 60) {
        const double after = meanRssMb(samples, 5 * 60, 5 * 60 + window);
        const double atEnd = meanRssMb(samples, end - window, end);
        figure(QStringLiteral("soak rss_mb_at_5min=%1 rss_mb_at_end=%2 mean_rss_mb_after_5min=%3 "
                              "mean_rss_mb_at_end=%4 window_s=%5 growth_percent=%6")
                   .arg(atFive)
                   .arg(last)
                   .arg(after, 0, 'f', 0)
                   .arg(atEnd, 0, 'f', 0)
                   .arg(window)
                   .arg((atEnd - after) * 100.0 / after, 0, 'f', 1));
        EXPECT_LE(atEnd, after * 1.05) << "memory grew by more than 5 % after five minutes";
    }
}

}  // namespace
