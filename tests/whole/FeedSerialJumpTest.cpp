// A hostile change feed: after serial 1 a frame of serial 2^62, and a
// catch-up port that hangs up on every connection. The program reloads its
// lists (asks the farm for its jobs again) instead of fetching the
// "missing" serials, asks no more than a few times, tries the catch-up
// seldom, stays cool and answering, and does not fill its log.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "WholeProgramChecks.h"

namespace {

using vntest::expectAnswering;
using vntest::figure;
using vntest::PingRun;
using vntest::pingText;
using vntest::WholeProgramWorld;

// Waits for a line of feedflood's output that holds `text`; the output read
// meanwhile is kept in `seen`. The line, empty when none came in time.
QString floodLine(WholeProgramWorld& world, QString& seen, const QString& text, int timeoutMs) {
    QString found;
    vntest::waitFor(
        [&] {
            world.flood.process.waitForReadyRead(100);
            seen += QString::fromUtf8(world.flood.process.readAll());
            const QStringList lines = seen.split('\n');
            for (int i = lines.size() - 1; i >= 0; --i) {
                if (lines[i].contains(text)) {
                    found = lines[i];
                    seen = lines.mid(i + 1).join('\n');
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

TEST(WholeProgram, AFeedWhoseSerialJumpsFarAheadReloadsOnceAndDoesNotStormTheCatchUp) {
    WholeProgramWorld world;
    QString why;
    WholeProgramWorld::Farm farm;
    farm.flood = true;
    farm.floodArgs = QStringList{"--catchup-hangs-up"};
    ASSERT_TRUE(world.start(farm, &why)) << why.toStdString();
    ASSERT_TRUE(world.startProgram(&why)) << why.toStdString();
    ASSERT_TRUE(world.waitForLists()) << world.output().toStdString();
    const qint64 logBefore = QFileInfo(world.logPath()).size();
    const QString jobQuery = QStringLiteral("(job info) from 127.0.0.1 answered");

    // The jump reaches the program once its feed is connected. The farm's
    // log is marked before each try: the program reloads within
    // milliseconds of the frame, before the test has read feedflood's word.
    QString seen;
    QString jumped;
    qint64 supelogAtJump = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        supelogAtJump = world.supervisorLogSize();
        world.flood.signal(SIGUSR2);
        jumped = floodLine(world, seen, QStringLiteral("jumped"), 5000);
        if (!jumped.isEmpty() && !jumped.contains(QLatin1String("for 0 clients"))) {
            break;
        }
        QThread::sleep(1);
    }
    ASSERT_FALSE(jumped.isEmpty() || jumped.contains(QLatin1String("for 0 clients")))
        << "the program's feed never connected: " << seen.toStdString();

    world.startPing(60);
    const double cpuStart = world.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // The lists' fresh start asks the farm for the jobs.
    QElapsedTimer sinceJump;
    sinceJump.start();
    const bool reloaded = vntest::waitFor(
        [&] { return world.supervisorLog(supelogAtJump).contains(jobQuery); }, 30000);
    const qint64 reloadedAfterMs = sinceJump.elapsed();
    QThread::msleep(static_cast<unsigned long>(qMax<qint64>(0, 60000 - clock.elapsed())));
    const double cpuPercent = 100.0 * (world.cpuSeconds() - cpuStart) / (clock.elapsed() / 1000.0);
    world.flood.signal(SIGHUP);
    const QString counted = floodLine(world, seen, QStringLiteral("catch-up connections"), 10000);
    const PingRun run = world.finishPing(30000);
    ASSERT_TRUE(world.program.running()) << world.output().toStdString();
    EXPECT_FALSE(world.screenshot("whole-program-feed-serial-jump").isEmpty());

    const qint64 catchUps = QRegularExpression(QStringLiteral("catch-up connections (\\d+)"))
                                .match(counted)
                                .captured(1)
                                .toLongLong();
    QFile log(world.logPath());
    log.open(QIODevice::ReadOnly);
    log.seek(logBefore);
    const QString written = QString::fromUtf8(log.readAll());
    const int requestLines = written.count(QStringLiteral("Requesting missing messages"));
    // The jobs the farm was asked for after the jump (the lists' fresh start,
    // and the minute's poll of what changed).
    const int jobQueries = world.supervisorLog(supelogAtJump).count(jobQuery);
    figure(QStringLiteral("feed-serial-jump catch_up_connections_in_60s=%1 cpu_percent=%2 "
                          "log_lines=%3 requesting_lines=%4 job_queries=%5 "
                          "first_query_after_ms=%6 ping: %7")
               .arg(catchUps)
               .arg(cpuPercent, 0, 'f', 1)
               .arg(written.count('\n'))
               .arg(requestLines)
               .arg(jobQueries)
               .arg(reloaded ? reloadedAfterMs : -1)
               .arg(pingText(run)));
    ASSERT_FALSE(counted.isEmpty()) << "feedflood did not count: " << seen.toStdString();
    EXPECT_LE(catchUps, 10);
    EXPECT_LT(cpuPercent, 20.0);
    EXPECT_LE(requestLines, 10);
    EXPECT_TRUE(reloaded) << "the lists did not ask the farm again after the jump";
    EXPECT_GE(jobQueries, 1);
    // The lists' fresh start (one query, which every job list shares) and
    // the job list's poll of a minute (what changed, then those jobs), which
    // may fall twice into the time measured: no storm.
    EXPECT_LE(jobQueries, 6) << world.supervisorLog(supelogAtJump).toStdString();
    expectAnswering(run, "after the jump");
}

}  // namespace
