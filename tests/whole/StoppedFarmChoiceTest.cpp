// The supervisor stops answering and the user chooses another job: the
// window tells of the silent supervisor within seconds of the choice, not
// when the lists' poll gives up up to a minute later, and the job panes say
// that they cannot show the job chosen (Job Properties show its list
// record at once, Frames and Instances the job before until it comes).
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::figure;
using vntest::logFrom;
using vntest::WholeProgramWorld;

// Two rows of the job list in the first layout.
const QPoint kFirstRow(190, 352);
const QPoint kSecondRow(190, 392);

TEST(WholeProgram, AStoppedSupervisorIsToldSoonAfterAChoiceItCannotAnswer) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = 300;
    farm.startSeconds = 120;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    // The client gives up a call after 15 s, as a site's setting may.
    constexpr int kTimeoutSeconds = 15;
    world.programEnvironment.insert(QStringLiteral("VORNUI_VORN_SUPERVISOR_TIMEOUT"),
                                    QString::number(kTimeoutSeconds));
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    // A job is chosen and shown while the farm answers; the re-read of the
    // next one is not answered from the 5 s cache.
    ASSERT_TRUE(world.click(kFirstRow.x(), kFirstRow.y()));
    QThread::sleep(6);
    const qint64 logBefore = QFileInfo(world.logPath()).size();

    world.farmSim.signal(SIGUSR1);  // the supervisor stops answering
    QThread::sleep(1);
    ASSERT_TRUE(world.click(kSecondRow.x(), kSecondRow.y()));
    QElapsedTimer chosen;
    chosen.start();
    int shots = 0;
    QString told;
    const bool barShown = vntest::waitFor(
        [&] {
            told = world.screenshot(
                QStringLiteral("whole-program-stopped-farm-choice-%1").arg(++shots % 2));
            return vntest::errorBarPixels(told) > 0;
        },
        45000);
    const qint64 toldAfterMs = chosen.elapsed();
    const bool noted = vntest::waitFor(
        [&] { return logFrom(world, logBefore).contains("is being read from the farm"); }, 10000);
    const QString shown = world.screenshot(QStringLiteral("whole-program-stopped-farm-choice"));
    const qint64 supelogAtReturn = world.supervisorLogSize();
    world.farmSim.signal(SIGUSR2);  // and comes back
    // The farm answers the program again.
    const bool readAfterwards = vntest::waitFor(
        [&] {
            return world.supervisorLog(supelogAtReturn)
                .contains("(job info) from 127.0.0.1 answered");
        },
        30000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    figure(QStringLiteral("stopped-farm-choice timeout_s=%1 told_after_ms=%2 shots=%3")
               .arg(kTimeoutSeconds)
               .arg(barShown ? toldAfterMs : -1)
               .arg(shots));
    EXPECT_TRUE(barShown) << "the silent supervisor was never told";
    // Well before the client gives the call up, let alone the poll.
    EXPECT_LT(toldAfterMs, (kTimeoutSeconds - 5) * 1000) << "the silent supervisor was told late";
    EXPECT_TRUE(noted) << logFrom(world, logBefore).toStdString();
    EXPECT_TRUE(readAfterwards);
    EXPECT_GT(vntest::errorBarPixels(shown), 0);
}

}  // namespace
