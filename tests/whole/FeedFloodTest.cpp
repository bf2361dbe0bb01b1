// A 20-second flood of valid change-feed frames: the window answers
// throughout and afterwards, and the memory comes back.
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

// Resident memory is measured three times: once the lists are loaded, at its peak during the
// flood, and over the minute after it. Only the first and the last reading are compared; the peaks
// are just reported.
TEST(WholeProgram, AFeedFloodLeavesTheWindowAnsweringAndGivesTheMemoryBack) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.flood = true;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 before = world.rssKb() / 1024;

    world.flood.signal(SIGUSR1);
    world.startPing(20);
    const qint64 during = vntest::peakRssMbOver(world, 20);
    const PingRun flooding = world.finishPing(30000);
    EXPECT_FALSE(world.screenshot("whole-program-feed-flood").isEmpty());
    // Peeking leaves the output in the buffer, so the whole of it is still there for the readAll()
    // below.
    ASSERT_TRUE(vntest::waitFor(
        [&] {
            world.flood.process.waitForReadyRead(100);
            return world.flood.process.canReadLine() &&
                   world.flood.process.peek(4096).contains("sent ");
        },
        30000));
    // Trimming drops the final newline; without that, section('\n', -1) below would give an empty
    // text instead of the last line.
    const QString sent = QString::fromUtf8(world.flood.process.readAll()).trimmed();

    world.startPing(60);
    qint64 after = 0;
    const qint64 afterPeak = vntest::peakRssMbOver(world, 60, &after);
    const PingRun afterwards = world.finishPing(30000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    // The figures are written before the expectations, so they are there even when one fails.
    figure(QStringLiteral("feed-flood rss_mb_before=%1 rss_mb_peak_during=%2 "
                          "rss_mb_peak_after=%3 rss_mb_60s_after=%4 ping_during: %5 "
                          "ping_after: %6 flood: %7")
               .arg(before)
               .arg(during)
               .arg(afterPeak)
               .arg(after)
               .arg(pingText(flooding), pingText(afterwards), sent.section('\n', -1)));
    expectAnswering(flooding, "during the flood");
    expectAnswering(afterwards, "after the flood");
    // The difference is signed, so a program that shrank passes: from 400 MiB before, 550 after
    // passes and 551 fails.
    EXPECT_LE(after - before, 150) << "MiB more than before, 60 s after the flood";
}

}  // namespace
