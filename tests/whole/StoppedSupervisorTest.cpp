// The supervisor stops answering for 30 s (its connections are taken, its
// requests wait) and comes back: the window answers throughout, even when
// the user asks for the job list meanwhile, and the list is current again
// soon after the supervisor's return. The error bar's share of the screen
// while it was stopped and afterwards is among the figures.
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

TEST(WholeProgram, AStoppedSupervisorLeavesTheWindowAnsweringAndTheListsComeBack) {
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 logBefore = QFileInfo(world.logPath()).size();
    // The list's answer is kept for 10 s: a reload pressed within them is
    // answered from it and never reaches the farm.
    QThread::sleep(11);

    world.farmSim.signal(SIGUSR1);  // the supervisor stops answering
    world.startPing(60);
    QThread::sleep(1);
    // The user asks for the job list again (its reload button, top right of
    // the Jobs dock in the first layout).
    EXPECT_TRUE(world.click(789, 162));
    QThread::sleep(24);
    const QString stopped = world.screenshot("whole-program-supervisor-stopped");
    QThread::sleep(5);
    const qint64 opensAtReturn = vntest::tcpPassiveOpens();
    const qint64 supelogAtReturn = world.supervisorLogSize();
    world.farmSim.signal(SIGUSR2);  // and comes back
    QElapsedTimer back;
    back.start();
    // The job list is asked for and answered again.
    const bool current = vntest::waitFor(
        [&] {
            return world.supervisorLog(supelogAtReturn)
                .contains("(job info) from 127.0.0.1 answered");
        },
        30000);
    const qint64 currentAfterMs = back.elapsed();
    QThread::sleep(static_cast<unsigned long>(qMax<qint64>(1, 28 - back.elapsed() / 1000)));
    const QString returned = world.screenshot("whole-program-supervisor-back");
    const PingRun run = world.finishPing(40000);
    const qint64 opensAfter = vntest::tcpPassiveOpens() - opensAtReturn;
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    QFile log(world.logPath());
    log.open(QIODevice::ReadOnly);
    log.seek(logBefore);
    const QString told = QString::fromUtf8(log.readAll());
    const int barWhileStopped = vntest::errorBarPixels(stopped);
    const int barAfterwards = vntest::errorBarPixels(returned);
    figure(QStringLiteral("supervisor-stopped ping: %1 log_lines_while_stopped=%2 "
                          "connections_after_return=%3 job_list_answered_after_ms=%4 "
                          "error_bar_pixels_while_stopped=%5 error_bar_pixels_after=%6")
               .arg(pingText(run))
               .arg(told.count('\n'))
               .arg(opensAfter)
               .arg(current ? currentAfterMs : -1)
               .arg(barWhileStopped)
               .arg(barAfterwards));
    expectAnswering(run, "while the supervisor was stopped and after");
    EXPECT_GT(barWhileStopped, 0) << "the user was not told that the supervisor is not answering";
    EXPECT_TRUE(current) << "no job list within 30 s of the supervisor's return";
}

}  // namespace
