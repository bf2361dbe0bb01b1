#pragma once

// A private X server for tests that need a real display (global hot keys,
// screenshots of real windows): Xvfb on a display number it picks itself
// (-displayfd), local connections only, stopped when the object dies.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenNeeds.h"

extern char** environ;

namespace vntest {

class XvfbServer {
public:
    explicit XvfbServer(int width = 1280, int height = 1024) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            reason_ = QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
            return;
        }
        // Servers started at the same moment pick the same free display
        // number; the one that loses the display's lock file exits at once
        // without reporting a number. It is started again, a little later.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (startOnce(program, width, height) || !exitedAtOnce_) {
                return;
            }
            QThread::msleep(20 + static_cast<unsigned long>(std::rand() % 80) * (attempt + 1));
        }
    }

    ~XvfbServer() { stop(); }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    /// ":N", for DISPLAY.
    QString display() const { return display_; }
    /// Why there is no display.
    QString reason() const { return reason_; }

    /// Runs an X client program (xdotool ...) on this display; its exit
    /// code, or -1 when it did not finish within the time-out.
    int run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(1000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    /// Ends the server (the destructor does it too).
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            QThread::msleep(10);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    bool startOnce(const QString& program, int width, int height) {
        exitedAtOnce_ = false;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            reason_ = QStringLiteral("no pipe for -displayfd");
            return false;
        }
        // The child gets the write end as descriptor 3, which survives exec
        // (moved above 3 first, so that the dup really happens).
        const int high = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        ::close(fds[1]);
        fds[1] = high;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string path = program.toStdString();
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {path,      "-displayfd", "3",    "-nolisten", "tcp",
                                         "-screen", "0",          screen, "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            pid_ = -1;
            reason_ = QStringLiteral("Xvfb could not be started");
            return false;
        }
        // Xvfb writes the display number and a line feed once it accepts
        // connections.
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.endsWith('\n') && clock.elapsed() < 15000) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                // The server went before it took a display.
                exitedAtOnce_ = clock.elapsed() < 5000;
                break;
            }
            number.append(buffer, static_cast<int>(n));
        }
        ::close(fds[0]);
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (!ok) {
            reason_ = QStringLiteral("Xvfb did not report a display");
            stop();
            return false;
        }
        display_ = QStringLiteral(":%1").arg(display);
        return true;
    }

    pid_t pid_ = -1;
    bool exitedAtOnce_ = false;
    QString display_;
    QString reason_;
};

}  // namespace vntest
