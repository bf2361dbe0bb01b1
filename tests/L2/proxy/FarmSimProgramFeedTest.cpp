// The farmsim program serves the supervisor proxy: its ports go to the
// ports file, and a client hears the farm's changes as the farm moves.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "FeedTestSupport.h"

namespace {

using vntest::spinUntil;

// Reads lines of the form name=port. A line that does not split into exactly two parts is skipped,
// such as the empty piece after a final newline. A file that cannot be opened gives an empty map,
// and a port that is not a number reads as 0, which the callers' checks for more than 0 catch.
QMap<QString, int> readPorts(const QString& path) {
    QMap<QString, int> ports;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('=');
            if (parts.size() == 2) {
                ports.insert(QString::fromLatin1(parts[0]), parts[1].toInt());
            }
        }
    }
    return ports;
}

// Runs the farm program for as long as the object lives, with its ports file in a temporary
// directory of its own, so that farms do not read each other's ports.
class FarmSimProgram {
public:
    explicit FarmSimProgram(const QStringList& extra) {
        args_ << "--supervisor-port"
              << "0"
              << "--sub-port"
              << "-1"
              << "--worker-port"
              << "0"
              << "--jobs"
              << "6"
              << "--workers"
              << "3"
              << "--run-for"
              << "60"
              << "--ports-file" << dir_.filePath("ports") << extra;
        // start() does not wait for the program. If it cannot be started, the state goes back to
        // NotRunning, and that ends the wait in ports().
        process_.start(vntest::qBuiltPath(FARMSIM_BINARY), args_);
    }
    // Asks the program to end and kills it only if it is still there after 5 s. This happens
    // before the members are destroyed, so the directory is not removed under a running farm.
    ~FarmSimProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    // A farm that stops before writing the file ends the wait as well, and the result is then an
    // empty map.
    QMap<QString, int> ports() {
        // The instrumented farm on a loaded machine has taken over 10 s to
        // build its farm and open its ports: the wait ends with the file.
        spinUntil(
            [&] {
                return QFile::exists(dir_.filePath("ports")) ||
                       process_.state() == QProcess::NotRunning;
            },
            120000);
        return readPorts(dir_.filePath("ports"));
    }
    QProcess& process() { return process_; }
    // What the farm wrote so far to its standard output and error.
    QString output() {
        // Each read takes only what has arrived since the last one, so the pieces are gathered.
        // Without that, a test that polls for one line would lose the earlier lines it checks
        // afterwards.
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return output_;
    }
    QString errors() {
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }

private:
    QTemporaryDir dir_;
    QStringList args_;
    QProcess process_;
    QString output_;
    QString errors_;
};

TEST(FarmSimProgramFeed, PublishesTheFarmsChanges) {
    FarmSimProgram farm(
        {"--proxy-port", "0", "--catchup-port", "0", "--proxy-scan-ms", "100", "--rate", "200"});
    const QMap<QString, int> ports = farm.ports();
    ASSERT_GT(ports.value("proxy"), 0);
    ASSERT_GT(ports.value("catchup"), 0);

    proxy::VornSupervisorProxyClient client(
        QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(ports.value("proxy"))));
    client.setCatchUpPort(ports.value("catchup"));
    vntest::FeedRecorder recorder;
    recorder.attach(client);
    // Rows of both kinds must arrive before the events are looked at, or the loop below could pass
    // with little to check.
    ASSERT_TRUE(spinUntil(
        [&] { return recorder.count("jobsUpdated") > 0 && recorder.count("workersUpdated") > 0; },
        15000));
    for (const vntest::FeedEvent& event : recorder.events()) {
        for (auto it = event.rows.cbegin(); it != event.rows.cend(); ++it) {
            // Stops the test here, because the next line goes through the element. The key of each
            // row must be the id that its element gives.
            ASSERT_TRUE(it.value().element);
            EXPECT_EQ(it.value().element->uniqueIdentifier(), it.key());
        }
    }
    EXPECT_GT(client.lastDeliveredSerial(), 0u);
}

TEST(FarmSimProgramFeed, APortInUseStopsTheFarmWithAnError) {
    // On an address of its own, so that no other farm's default ports count.
    const QHostAddress address(QStringLiteral("127.0.0.61"));
    struct Case {
        const char* what;
        bool givenPort;
    };
    for (const Case& c : {Case{"port given", true}, Case{"default port", false}}) {
        SCOPED_TRACE(c.what);
        QTcpServer taken;
        // Port 0 lets the system pick a free port, whose number is then passed to the farm. In the
        // other case the farm is told no proxy port, so the test occupies 50555, the one it falls
        // back to.
        ASSERT_TRUE(taken.listen(address, c.givenPort ? 0 : 50555))
            << taken.errorString().toStdString();
        QStringList args{"--bind", address.toString(), "--catchup-port", "0"};
        if (c.givenPort) {
            args << "--proxy-port" << QString::number(taken.serverPort());
        }
        // Declared after the server that holds the port, so the farm is gone before the port is
        // released.
        FarmSimProgram farm(args);
        ASSERT_TRUE(farm.process().waitForFinished(10000));
        // The exit code says something only after a normal exit, so a crash is told apart from the
        // farm's own error first.
        EXPECT_EQ(farm.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(farm.process().exitCode(), 1);
        // The process has already ended, so this returns without the long wait; no ports were
        // written.
        EXPECT_TRUE(farm.ports().isEmpty());
        EXPECT_TRUE(farm.errors().contains("cannot serve the supervisor proxy"))
            << farm.errors().toStdString();
    }
}

TEST(FarmSimProgramFeed, ARealTimeSignalFloodsTheFeedWithValidFrames) {
    FarmSimProgram farm({"--proxy-port", "0", "--catchup-port", "0", "--proxy-scan-ms", "0",
                         "--flood", "1", "--flood-rate", "20000"});
    const QMap<QString, int> ports = farm.ports();
    ASSERT_GT(ports.value("proxy"), 0);
    proxy::VornSupervisorProxyClient client(
        QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(ports.value("proxy"))));
    client.setCatchUpPort(ports.value("catchup"));
    vntest::FeedRecorder recorder;
    recorder.attach(client);
    // The signal goes out only once the client is connected, so that it hears the flood. A
    // real-time signal also ends a process that has no handler for it, so the farm has to be up by
    // then.
    ASSERT_TRUE(spinUntil([&] { return recorder.count("connected") == 1; }, 10000));
    ::kill(static_cast<pid_t>(farm.process().processId()), SIGRTMIN);
    // Bounded, with room for an instrumented farm on a loaded machine.
    ASSERT_TRUE(spinUntil([&] { return farm.output().contains("flood ended"); }, 60000))
        << farm.output().toStdString();
    // The farm can be done sending while the client still has frames to read, hence a second wait,
    // on the client's own count.
    ASSERT_TRUE(spinUntil([&] { return client.statistics().messagesDelivered >= 1000; }, 20000));
    EXPECT_EQ(client.statistics().unreadableFrames, 0);
    EXPECT_EQ(client.statistics().catchUps, 0);
    EXPECT_EQ(recorder.count("reconnected"), 0);
    // The line was written before the one waited for above; it is still found because output()
    // returns all the text so far.
    EXPECT_TRUE(farm.output().contains("flood of 1 s started")) << farm.output().toStdString();
}

TEST(FarmSimProgramFeed, NoProxyWhenAskedForNone) {
    FarmSimProgram farm({"--proxy-port", "-1"});
    const QMap<QString, int> ports = farm.ports();
    EXPECT_GT(ports.value("supervisor"), 0);
    // contains() is used because value() would give 0 for a missing name as well as for a port of
    // 0.
    EXPECT_FALSE(ports.contains("proxy"));
}

}  // namespace
