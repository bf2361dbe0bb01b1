// The farmsim program serves the supervisor proxy: its ports go to the
// ports file, and a client hears the farm's changes as the farm moves.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "FeedTestSupport.h"

namespace {

using vntest::spinUntil;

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
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(vntest::qBuiltPath(FARMSIM_BINARY), args_);
    }
    ~FarmSimProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    QMap<QString, int> ports() {
        spinUntil(
            [&] {
                return QFile::exists(dir_.filePath("ports")) ||
                       process_.state() == QProcess::NotRunning;
            },
            10000);
        return readPorts(dir_.filePath("ports"));
    }
    QProcess& process() { return process_; }

private:
    QTemporaryDir dir_;
    QStringList args_;
    QProcess process_;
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
    ASSERT_TRUE(spinUntil(
        [&] { return recorder.count("jobsUpdated") > 0 && recorder.count("workersUpdated") > 0; },
        15000));
    for (const vntest::FeedEvent& event : recorder.events()) {
        for (auto it = event.rows.cbegin(); it != event.rows.cend(); ++it) {
            ASSERT_TRUE(it.value().element);
            EXPECT_EQ(it.value().element->uniqueIdentifier(), it.key());
        }
    }
    EXPECT_GT(client.lastDeliveredSerial(), 0u);
}

TEST(FarmSimProgramFeed, AGivenPortInUseIsAnError) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    FarmSimProgram farm(
        {"--proxy-port", QString::number(taken.serverPort()), "--catchup-port", "0"});
    ASSERT_TRUE(farm.process().waitForFinished(10000));
    EXPECT_EQ(farm.process().exitCode(), 1);
}

TEST(FarmSimProgramFeed, NoProxyWhenAskedForNone) {
    FarmSimProgram farm({"--proxy-port", "-1"});
    const QMap<QString, int> ports = farm.ports();
    EXPECT_GT(ports.value("supervisor"), 0);
    EXPECT_FALSE(ports.contains("proxy"));
}

}  // namespace
