// The supervisor stops answering (its connections are taken, its requests
// wait) and comes back: the window answers throughout, even when the user
// asks for the job list meanwhile, and the list is current again soon after
// the supervisor's return, on a small farm after 30 s and on a farm of
// 5,000 jobs after a minute. The error bar's share of the screen while it
// was stopped and afterwards is among the figures.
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
using vntest::logFrom;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

struct Stop {
    const char* name;  // of the figures and screenshots
    int jobs;
    int seconds;     // the supervisor holds still so long
    int listBackMs;  // the job list is answered again within
    // The client's time-out in seconds (0: the program's own): a shorter one
    // makes the tries fail while the supervisor is stopped.
    int timeoutSeconds = 0;
    // The supervisor comes back right after a try of the list failed (when
    // the list waits longest for its next try).
    bool returnAfterAFailedTry = false;
};

void stopAndReturn(const Stop& stop) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.jobs = stop.jobs;
    farm.startSeconds = 120;
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    if (stop.timeoutSeconds > 0) {
        world.programEnvironment.insert(QStringLiteral("VORNUI_VORN_SUPERVISOR_TIMEOUT"),
                                        QString::number(stop.timeoutSeconds));
    }
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 logBefore = QFileInfo(world.logPath()).size();
    // The list's answer is kept for 10 s: a reload pressed within them is
    // answered from it and never reaches the farm.
    QThread::sleep(11);

    world.farmSim.signal(SIGUSR1);  // the supervisor stops answering
    world.startPing(stop.seconds + 30);
    QThread::sleep(1);
    // The user asks for the job list again (its reload button, top right of
    // the Jobs dock in the first layout).
    EXPECT_TRUE(world.click(vntest::jobListReloadButton().x(), vntest::jobListReloadButton().y()));
    QThread::sleep(static_cast<unsigned long>(stop.seconds - 6));
    const QString stopped =
        world.screenshot(QStringLiteral("whole-program-%1-stopped").arg(stop.name));
    QThread::sleep(5);
    if (stop.returnAfterAFailedTry) {
        const int failedTries = logFrom(world, logBefore).count("Job info didn't work");
        EXPECT_TRUE(vntest::waitFor(
            [&] { return logFrom(world, logBefore).count("Job info didn't work") > failedTries; },
            60000))
            << "no try of the list failed while the supervisor was stopped";
    }
    const qint64 opensAtReturn = vntest::tcpPassiveOpens();
    const qint64 supelogAtReturn = world.supervisorLogSize();
    const qint64 logAtReturn = QFileInfo(world.logPath()).size();
    // A try that failed was given up by the program: the farm answers it
    // once it goes on, to nobody. Then the list is back only when the
    // program says it loaded again.
    const bool triesFailed = logFrom(world, logBefore).contains("trying again every");
    world.farmSim.signal(SIGUSR2);  // and comes back
    QElapsedTimer back;
    back.start();
    // The job list is asked for and answered again.
    const bool current = vntest::waitFor(
        [&] {
            if (triesFailed) {
                return logFrom(world, logAtReturn).contains("The list Jobs loaded again");
            }
            return world.supervisorLog(supelogAtReturn)
                .contains("(job info) from 127.0.0.1 answered");
        },
        90000);
    const qint64 currentAfterMs = back.elapsed();
    QThread::sleep(static_cast<unsigned long>(qMax<qint64>(1, 28 - back.elapsed() / 1000)));
    const QString returned =
        world.screenshot(QStringLiteral("whole-program-%1-back").arg(stop.name));
    const PingRun run = world.finishPing(120000);
    const qint64 opensAfter = vntest::tcpPassiveOpens() - opensAtReturn;
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    const QString told = QString::fromUtf8(logFrom(world, logBefore));
    const int barWhileStopped = vntest::errorBarPixels(stopped);
    const int barAfterwards = vntest::errorBarPixels(returned);
    figure(QStringLiteral("%1 jobs=%2 stopped_s=%3 ping: %4 log_lines_while_stopped=%5 "
                          "connections_after_return=%6 job_list_back_after_ms=%7 "
                          "error_bar_pixels_while_stopped=%8 error_bar_pixels_after=%9 "
                          "tries_failed=%10")
               .arg(stop.name)
               .arg(stop.jobs)
               .arg(stop.seconds)
               .arg(pingText(run))
               .arg(told.count('\n'))
               .arg(opensAfter)
               .arg(current ? currentAfterMs : -1)
               .arg(barWhileStopped)
               .arg(barAfterwards)
               .arg(triesFailed ? 1 : 0));
    expectAnswering(run, "while the supervisor was stopped and after");
    EXPECT_GT(barWhileStopped, 0) << "the user was not told that the supervisor is not answering";
    EXPECT_TRUE(current) << "no job list within 90 s of the supervisor's return";
    EXPECT_LE(currentAfterMs, stop.listBackMs)
        << "the job list came back late after the supervisor's return";
}

TEST(WholeProgram, AStoppedSupervisorLeavesTheWindowAnsweringAndTheListsComeBack) {
    stopAndReturn({"supervisor-stopped", 300, 30, 30000});
}

// Tries of the job list fail while the supervisor is stopped (with a time-out
// of 10 s), and it comes back right after one failed, while the list waits
// for its next try.
TEST(WholeProgram, AtFiveThousandJobsTheListIsBackWithinFiveSecondsOfTheSupervisorsReturn) {
    stopAndReturn({"supervisor-stopped-5000-jobs", 5000, 60, 5000, 10, true});
}

}  // namespace
