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
// The resident size swings by a third within a minute: the program asks
// the farm every minute, and the allocator keeps what a reload freed for
// the next one, up to a reload's worth per arena. Where one sample falls in
// that swing, or a step of the freed memory the allocator happens to keep
// (60 MB once, with nothing leaking), measures the allocator, not growth.
// So every 30 s the allocator is first asked to give back every free page
// (malloc_trim through the debugger), and the resident size that is left,
// the live data, is what is compared: the mean of the three minutes after
// minute five against the mean of the last three. A leak cannot be given
// back, so it still shows. The raw resident size, sampled every two
// seconds, is reported beside it.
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
    int missedLive = 0;
    qint64 last = 0;
    QVector<double> cpuPercents;
    QVector<QPair<int, qint64>> samples;
    QVector<QPair<int, qint64>> live;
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
        QString why;
        const qint64 liveKb = world.liveRssKb(&why);
        // The probe is the debugger's, not the program's: a look it could
        // not take is left out (a few of them; the windows below still need
        // their samples).
        if (liveKb < 0) {
            std::printf("SOAK t=%4ds no live sample: %s\n", t, qPrintable(why));
            ASSERT_LE(++missedLive, 3) << why.toStdString();
        } else {
            live.append({t, liveKb / 1024});
        }
        if (t == 5 * 60 && !live.isEmpty()) {
            atFive = live.last().second;
        }
        cpuPercents.append((nowCpu - cpu) / step * 100);
        std::printf("SOAK t=%4ds rss_mb=%5lld live_mb=%5lld cpu_percent=%5.1f connections=%lld\n",
                    t, static_cast<long long>(last),
                    static_cast<long long>(liveKb < 0 ? -1 : live.last().second),
                    cpuPercents.last(), static_cast<long long>(nowOpens - opens));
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
        const double after = meanRssMb(live, 5 * 60, 5 * 60 + window);
        const double atEnd = meanRssMb(live, end - window + 1, end + 1);
        ASSERT_GT(after, 0) << "no live sample after five minutes";
        ASSERT_GT(atEnd, 0) << "no live sample at the end";
        figure(
            QStringLiteral("soak live_mb_at_5min=%1 live_mb_at_end=%2 mean_live_mb_after_5min=%3 "
                           "mean_live_mb_at_end=%4 mean_rss_mb_after_5min=%5 "
                           "mean_rss_mb_at_end=%6 window_s=%7 growth_percent=%8")
                .arg(atFive)
                .arg(live.last().second)
                .arg(after, 0, 'f', 0)
                .arg(atEnd, 0, 'f', 0)
                .arg(meanRssMb(samples, 5 * 60, 5 * 60 + window), 0, 'f', 0)
                .arg(meanRssMb(samples, end - window, end), 0, 'f', 0)
                .arg(window)
                .arg((atEnd - after) * 100.0 / after, 0, 'f', 1));
        EXPECT_LE(atEnd, after * 1.05) << "live memory grew by more than 5 % after five minutes";
    }
}

}  // namespace
