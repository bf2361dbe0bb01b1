#pragma once

// A real PostgreSQL 15 for a test binary: one server per binary, in a
// private temporary folder, listening on a free port of 127.0.0.1 only (and
// on a Unix socket in that folder), stopped in the global tear-down even
// when tests fail (include PostgresEnvironment.h in one source of a test
// binary for that). A test may also make a server of its own.
//
// PostgreSQL refuses to run as root: as root, initdb and pg_ctl run as the
// "postgres" system user (runuser), otherwise as the caller.
//
// Authentication: the superuser "postgres" is trusted on the socket and on
// loopback; every other login must give its password over TCP
// (scram-sha-256), so tests can check what the program sends.
//
//     vntest::PostgresServer& pg = vntest::PostgresServer::shared();
//     ASSERT_TRUE(pg.running()) << pg.error().toStdString();
//     pg.sql("create role alice login password 'x'");

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>

namespace vntest {

class PostgresServer {
public:
    static QString binDir() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }

    /// The binary's server (PostgresEnvironment.h starts and stops it).
    static PostgresServer& shared() {
        static PostgresServer server;
        return server;
    }

    PostgresServer() = default;
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    ~PostgresServer() { stop(); }

    bool running() const { return running_; }
    const QString& error() const { return error_; }
    int port() const { return port_; }
    QString socketDir() const { return dir_; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString logText() const {
        QFile log(dir_ + QStringLiteral("/log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    /// initdb, configuration, start on a free port (three tries against a
    /// port taken meanwhile), then the database "zav".
    bool start() {
        if (running_) {
            return true;
        }
        QByteArray pattern = QByteArray("/tmp/vnpg-XXXXXX");
        if (!::mkdtemp(pattern.data())) {
            return fail(QStringLiteral("mkdtemp failed"));
        }
        dir_ = QString::fromLocal8Bit(pattern);
        asRoot_ = ::geteuid() == 0;
        if (asRoot_) {
            struct passwd* pw = ::getpwnam("postgres");
            if (!pw || ::chown(pattern.constData(), pw->pw_uid, pw->pw_gid) != 0) {
                return fail(QStringLiteral("no postgres user to run the server as"));
            }
        }
        ::chmod(pattern.constData(), 0700);
        const QString data = dir_ + QStringLiteral("/data");
        if (!runTool(
                QStringLiteral("initdb"),
                // No syncing to disk: a throw-away cluster, ten times faster.
                {QStringLiteral("-N"), QStringLiteral("-D"), data, QStringLiteral("-A"),
                 QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres"),
                 QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
                120000)) {
            return false;
        }
        // Superuser trusted; every other login by password, over loopback.
        const QByteArray hba =
            "local all all trust\n"
            "host all postgres 127.0.0.1/32 trust\n"
            "host all all 127.0.0.1/32 scram-sha-256\n";
        if (!writeAs(data + QStringLiteral("/pg_hba.conf"), hba)) {
            return fail(QStringLiteral("cannot write pg_hba.conf"));
        }
        for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
            port_ = freePort();
            running_ = startOn(port_);
        }
        if (!running_) {
            return false;
        }
        return sql(QStringLiteral("create database zav"), QStringLiteral("postgres"));
    }

    void stop() {
        if (running_) {
            runTool(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), dir_ + QStringLiteral("/data"), QStringLiteral("-m"),
                     QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("30"), QStringLiteral("stop")},
                    60000);
            running_ = false;
        }
        if (!dir_.isEmpty()) {
            QDir(dir_).removeRecursively();
            dir_.clear();
        }
    }

    /// Runs SQL as the superuser through psql on the socket; false (with
    /// error() and the output) when psql fails.
    bool sql(const QString& statements, const QString& database = QStringLiteral("zav"),
             QString* output = nullptr) {
        return psql({QStringLiteral("-c"), statements}, database, output);
    }
    bool sqlFile(const QString& path, const QString& database = QStringLiteral("zav")) {
        return psql({QStringLiteral("-f"), path}, database, nullptr);
    }
    /// The value of a one-value query (unaligned, no headers), trimmed.
    QString scalar(const QString& query, const QString& database = QStringLiteral("zav")) {
        QString out;
        psql({QStringLiteral("-tA"), QStringLiteral("-c"), query}, database, &out);
        return out.trimmed();
    }

    /// Stops the server but keeps its data, to start it again on the same
    /// port (a store that goes away and comes back).
    bool pause() {
        if (!running_) {
            return false;
        }
        running_ = !runTool(QStringLiteral("pg_ctl"),
                            {QStringLiteral("-D"), dir_ + QStringLiteral("/data"),
                             QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                             QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("stop")},
                            60000);
        return !running_;
    }
    bool resume() {
        if (running_ || dir_.isEmpty()) {
            return running_;
        }
        running_ = startOn(port_);
        return running_;
    }

private:
    bool startOn(int port) {
        const QString options = QStringLiteral(
                                    "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                    "-c synchronous_commit=off -c full_page_writes=off "
                                    "-c shared_buffers=16MB -c max_connections=40")
                                    .arg(port)
                                    .arg(dir_);
        return runTool(
            QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dir_ + QStringLiteral("/data"), QStringLiteral("-l"),
             dir_ + QStringLiteral("/log"), QStringLiteral("-w"), QStringLiteral("-t"),
             QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")},
            90000);
    }

    bool fail(const QString& message) {
        error_ = message;
        return false;
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return port;
    }

    bool writeAs(const QString& path, const QByteArray& text) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size()) {
            return false;
        }
        file.close();
        if (asRoot_) {
            struct passwd* pw = ::getpwnam("postgres");
            return pw && ::chown(path.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) == 0;
        }
        return true;
    }

    // A server tool as the postgres user (when root), bounded in time.
    bool runTool(const QString& tool, const QStringList& arguments, int timeoutMs) {
        QString program = binDir() + QLatin1Char('/') + tool;
        QStringList args = arguments;
        if (asRoot_) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        return runProcess(program, args, timeoutMs, nullptr);
    }

    bool psql(QStringList arguments, const QString& database, QString* output) {
        arguments.prepend(database);
        arguments.prepend(QStringLiteral("-d"));
        arguments.prepend(QStringLiteral("postgres"));
        arguments.prepend(QStringLiteral("-U"));
        arguments.prepend(QString::number(port_));
        arguments.prepend(QStringLiteral("-p"));
        arguments.prepend(dir_);
        arguments.prepend(QStringLiteral("-h"));
        arguments.prepend(QStringLiteral("ON_ERROR_STOP=1"));
        arguments.prepend(QStringLiteral("-v"));
        arguments.prepend(QStringLiteral("-X"));
        arguments.prepend(QStringLiteral("-q"));
        return runProcess(binDir() + QStringLiteral("/psql"), arguments, 60000, output);
    }

    bool runProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                    QString* output) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        // A private working folder the postgres user can enter.
        process.setWorkingDirectory(dir_);
        process.start(program, arguments);
        if (!process.waitForStarted(10000)) {
            return fail(QStringLiteral("%1 did not start").arg(program));
        }
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(5000);
            return fail(QStringLiteral("%1 did not finish in time").arg(program));
        }
        const QString text = QString::fromLocal8Bit(process.readAll());
        if (output) {
            *output = text;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            return fail(QStringLiteral("%1 %2 failed: %3")
                            .arg(program, arguments.join(QLatin1Char(' ')), text));
        }
        return true;
    }

    QString dir_;
    QString error_;
    int port_ = 0;
    bool running_ = false;
    bool asRoot_ = false;
};

}  // namespace vntest
