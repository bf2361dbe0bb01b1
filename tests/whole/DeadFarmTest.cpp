// The farm dies (farmsim killed: supervisor and proxy gone at once): the
// window tells that the supervisor does not answer, since when, rather than
// only that its proxy is missing; a reload the user asks for meanwhile is
// told too, and the window keeps answering.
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

TEST(WholeProgram, AFarmThatDiedIsToldAsASupervisorThatDoesNotAnswer) {
    WholeProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start({}, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 logBefore = QFileInfo(world.logPath()).size();

    world.startPing(30);
    world.farmSim.process.kill();
    world.farmSim.process.waitForFinished(5000);
    QElapsedTimer clock;
    clock.start();
    const bool told = vntest::waitFor(
        [&] { return logFrom(world, logBefore).contains("The supervisor does not answer"); },
        20000);
    const qint64 toldAfterMs = clock.elapsed();
    // The user asks for the job list (its reload button) 8 s after the death.
    QThread::msleep(static_cast<unsigned long>(qMax<qint64>(0, 8000 - clock.elapsed())));
    EXPECT_TRUE(world.click(vntest::jobListReloadButton().x(), vntest::jobListReloadButton().y()));
    QThread::sleep(12);
    const QString shot = world.screenshot("whole-program-farm-died");
    const PingRun run = world.finishPing(40000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    const QByteArray written = logFrom(world, logBefore);
    figure(QStringLiteral("farm-died told_after_ms=%1 error_bar_pixels=%2 log_lines=%3 ping: %4")
               .arg(told ? toldAfterMs : -1)
               .arg(vntest::errorBarPixels(shot))
               .arg(written.count('\n'))
               .arg(pingText(run)));
    EXPECT_TRUE(told) << "the program did not notice that the supervisor does not answer";
    EXPECT_GT(vntest::errorBarPixels(shot), 0);
    EXPECT_TRUE(written.contains("The job list could not be loaded"))
        << "the reload the user asked for was not told";
    // A dead farm costs the log a few lines, not one per ping.
    EXPECT_LT(written.count('\n'), 60) << written.toStdString();
    expectAnswering(run, "after the farm died");
}

}  // namespace
