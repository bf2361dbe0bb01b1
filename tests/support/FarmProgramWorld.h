#pragma once
// The world of a real-window test of the whole program: a temporary folder
// holding an application directory (the shipped themes and the farm's Python
// plug-ins), the farmsim program on free loopback ports with its change
// feed, the farm configuration that names it (and a start-up plug-in that
// points the farm's Python module at it), a private home, and the
// environment of the program on the test's X server. The test binary
// defines VN_SCREENSHOT_DIR, VN_SHIPPED_THEMES, VN_PYTHON_DIR and
// FARMSIM_BINARY (vn_test_places).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "ScreenshotFolder.h"
#include "XvfbServer.h"
#include "util/SystemUtil.h"

namespace vntest {

/// A child process that is always ended with the test.
struct ChildProcess {
    QProcess process;
    ~ChildProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

class FarmProgramWorld {
    QTemporaryDir dir_;  // first made, last removed: farmsim has ended by then

public:
    /// Lays out the folders and starts farmsim with `jobs` jobs and `workers`
    /// workers (the user as its administrator, for `runForSeconds` at most);
    /// false with the reason in `why` when something could not be made.
    bool start(int jobs, int workers, int runForSeconds, QString* why) {
        if (!dir_.isValid()) {
            return fail(why, "no temporary folder");
        }
        shots = screenshotFolder();
        appDir = dir_.path() + "/app";
        home = dir_.path() + "/home";
        conf = dir_.path() + "/vn.conf";
        if (!QDir().mkpath(shots) || !QDir().mkpath(home) ||
            !copyFolder(qBuiltPath(VN_SHIPPED_THEMES), appDir + "/plugins/themes") ||
            !copyFolder(qBuiltPath(VN_PYTHON_DIR) + "/plugins/python",
                        appDir + "/plugins/python")) {
            return fail(why, "the application directory could not be laid out");
        }
        const QString portsFile = dir_.path() + "/ports";
        farm.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        farm.process.start(qBuiltPath(FARMSIM_BINARY), {"--supervisor-port",
                                                        "0",
                                                        "--worker-port",
                                                        "0",
                                                        "--sub-port",
                                                        "-1",
                                                        "--proxy-port",
                                                        "0",
                                                        "--catchup-port",
                                                        "0",
                                                        "--jobs",
                                                        QString::number(jobs),
                                                        "--workers",
                                                        QString::number(workers),
                                                        "--admin",
                                                        util::username(),
                                                        "--no-central-prefs",
                                                        "--run-for",
                                                        QString::number(runForSeconds),
                                                        "--ports-file",
                                                        portsFile});
        if (!farm.process.waitForStarted(10000)) {
            return fail(why, "farmsim did not start");
        }
        ports = readPorts(portsFile, 15000);
        if (ports.isEmpty()) {
            return fail(why, "farmsim wrote no ports");
        }
        QFile f(conf);
        QFile py(appDir + "/plugins/python/zz_test_farm.py");
        if (!f.open(QIODevice::WriteOnly) || !py.open(QIODevice::WriteOnly)) {
            return fail(why, "the farm configuration could not be written");
        }
        f.write(QStringLiteral("supervisor_host = 127.0.0.1\nsupervisor_port = %1\nworker_port = "
                               "%2\nworker_address = 127.0.0.1\nclient_logpath = %3/logs\n")
                    .arg(ports["supervisor"], ports["worker"], dir_.path())
                    .toUtf8());
        py.write(QStringLiteral("import vn\nvn.setconfig('%1')\nvn.setsupervisor('127.0.0.1')\n")
                     .arg(conf)
                     .toUtf8());
        return true;
    }

    /// The program's environment on `server`, its screenshots named
    /// `<shots>/<shotPrefix>...`.
    QProcessEnvironment environment(const XvfbServer& server, const QString& shotPrefix) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", server.display());
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_RUNTIME_DIR", privateHome().runtime);
        env.insert("XAUTHORITY", home + "/.Xauthority");
        env.insert("VORNUI_FARM_CONFIG", conf);
        env.insert("VN_SUPERVISOR", "127.0.0.1");
        env.insert("PYTHONPATH", qBuiltPath(VN_PYTHON_DIR));
        env.insert("VN_SHOT_PREFIX", shots + "/" + shotPrefix);
        env.insert("VN_FEED_PORT", ports["proxy"]);
        env.insert("VN_CATCHUP_PORT", ports["catchup"]);
        env.insert("VN_APP_DIR", appDir);
        return env;
    }

    /// A file of the world's temporary folder.
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    QString shots;                 // the build's screenshot folder
    QString appDir;                // the program's application directory
    QString home;                  // the program's home
    QString conf;                  // the farm configuration
    QMap<QString, QString> ports;  // farmsim's ports by name
    ChildProcess farm;

private:
    static bool fail(QString* why, const char* reason) {
        if (why) {
            *why = QString::fromUtf8(reason);
        }
        return false;
    }

    static bool copyFolder(const QString& from, const QString& to) {
        QDir().mkpath(to);
        for (const QString& f : QDir(from).entryList(QDir::Files)) {
            if (!QFile::copy(from + '/' + f, to + '/' + f)) {
                return false;
            }
        }
        return true;
    }

    // farmsim's ports file ("name=port" lines), once it names the
    // supervisor and the proxy.
    static QMap<QString, QString> readPorts(const QString& path, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                QMap<QString, QString> found;
                for (const QByteArray& line : f.readAll().split('\n')) {
                    const int eq = line.indexOf('=');
                    if (eq > 0) {
                        found.insert(QString::fromLatin1(line.left(eq)),
                                     QString::fromLatin1(line.mid(eq + 1)));
                    }
                }
                if (found.contains("supervisor") && found.contains("proxy")) {
                    return found;
                }
            }
            QThread::msleep(50);
        }
        return {};
    }
};

}  // namespace vntest
