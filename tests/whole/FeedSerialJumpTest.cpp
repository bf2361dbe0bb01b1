// A hostile change feed: after serial 1 a frame of serial 2^62, and a
// catch-up port that hangs up on every connection. The program reloads its
// lists once instead of fetching the "missing" serials, tries the catch-up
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

    // The jump reaches the program once its feed is connected.
    QString seen;
    QString jumped;
    for (int attempt = 0; attempt < 30; ++attempt) {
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
    const qint64 supelogAtJump = world.supervisorLogSize();
    const double cpuStart = world.cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(60);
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
    // The jobs the farm was asked for after the jump (the lists' fresh start
    // and the minute's poll).
    const int jobQueries = world.supervisorLog(supelogAtJump)
                               .count(QStringLiteral("(job info) from 127.0.0.1 answered"));
    figure(QStringLiteral("feed-serial-jump catch_up_connections_in_60s=%1 cpu_percent=%2 "
                          "log_lines=%3 requesting_lines=%4 job_queries=%5 ping: %6")
               .arg(catchUps)
               .arg(cpuPercent, 0, 'f', 1)
               .arg(written.count('\n'))
               .arg(requestLines)
               .arg(jobQueries)
               .arg(pingText(run)));
    ASSERT_FALSE(counted.isEmpty()) << "feedflood did not count: " << seen.toStdString();
    EXPECT_LE(catchUps, 10);
    EXPECT_LT(cpuPercent, 20.0);
    EXPECT_LE(requestLines, 10);
    // The jump is answered by a fresh start of the lists (the feed's own
    // tests check its reload), but whether that reaches the farm within the
    // minute depends on the list's query cache and its poll: only a storm
    // of queries is a fault seen from here.
    EXPECT_LE(jobQueries, 4);
    expectAnswering(run, "after the jump");
}

}  // namespace
