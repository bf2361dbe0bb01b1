#pragma once
// The world of a whole-program test: the program installed as a site
// installs it (cmake --install of the build, the farm's Python files beside
// it, as scripts/run lays it out), farmsim, an X server of its own and the
// program's private home, all inside the test's own network namespace (the
// binary's main re-executes itself there, see tests/whole/WholeProgramMain.cpp),
// so the program's fixed ports meet only this farm. Everything is measured
// from outside the program: its processor time and resident memory from
// /proc, the farm connections from the namespace's TCP counters, and the
// window's answer to a window manager's ping (tools/winping).
//
// The test binary defines FARMSIM_BINARY, FEEDFLOOD_BINARY, WINPING_BINARY,
// VN_PYTHON_DIR and VN_SCREENSHOT_DIR (vn_test_places). VN_WHOLE_APP names
// an installed program (its prefix) to run instead of the build's own.

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "XvfbServer.h"

namespace vntest {

/// A child process that is always ended with the test.
struct WholeChild {
    QProcess process;
    ~WholeChild() { end(); }
    qint64 pid() const { return process.processId(); }
    bool running() const { return process.state() != QProcess::NotRunning; }
    void signal(int sig) const {
        if (running()) {
            ::kill(static_cast<pid_t>(process.processId()), sig);
        }
    }
    void end() {
        if (running()) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

/// What the window's answers to pings were over a time.
struct PingRun {
    bool ran = false;  // winping found the window and reported
    int pings = 0;
    int answered = 0;
    int longestMs = 0;
    int unanswered = 0;
    QString text;  // winping's own words
};

/// Processor seconds (user + system) of a process, -1 when it is gone.
inline double processCpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = f.readAll();
    // The command name may hold blanks: the fields follow its ")".
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    // Fields 14 and 15 of the whole line (utime, stime) in clock ticks.
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / ticks;
}

/// Resident memory of a process in KiB (VmRSS), -1 when it is gone.
inline qint64 processRssKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

/// The machine's load over the last minute (/proc/loadavg), -1 unread.
inline double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    bool ok = false;
    const double load =
        f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble(&ok) : 0;
    return ok ? load : -1;
}

/// The namespace's count of accepted TCP connections (PassiveOpens of
/// /proc/net/snmp): inside the test's own network every one of them is a
/// connection to the farm.
inline qint64 tcpPassiveOpens() {
    QFile f(QStringLiteral("/proc/net/snmp"));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    QList<QByteArray> names;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("Tcp: ")) {
            continue;
        }
        const QList<QByteArray> words = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = words;
            continue;
        }
        const int at = names.indexOf("PassiveOpens");
        return at > 0 ? words.value(at).toLongLong() : -1;
    }
    return -1;
}

/// Waits up to `timeoutMs` for `done`, looking every 100 ms.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

// The main window's title: the program's name and, after a blank, its
// version. The splash shown while the settings load is named by the name
// alone, so a look for the name alone could time the splash, not the window.
inline const QString kMainWindow = QStringLiteral("Vorn! ");

class WholeProgramWorld {
    QTemporaryDir dir_;  // first made, last removed
    XvfbServer server_;  // ended after the program

public:
    struct Farm {
        int jobs = 300;
        int workers = 40;
        bool proxy = true;      // farmsim's own change feed on the program's ports
        bool flood = false;     // feedflood serves the feed instead
        QStringList floodArgs;  // further options of feedflood
        int runForSeconds = 600;
        double rate = 1;            // the farm's progress per second (0: it holds still)
        int workSeconds = 40;       // a work item's mean seconds of work
        int startSeconds = 60;      // until farmsim listens (a big farm takes longer)
        QString namesFile;          // the jobs' and workers' names, one a line (farmsim's own else)
        QStringList farmArgs;       // further options of farmsim (a later one overrides)
        bool restartable = false;   // restartFarm() may start it again on its ports
        bool centralPrefs = false;  // the farm tells its clients to use the central store
    };

    WholeProgramWorld() : server_(1600, 1000) {}
    /// On a screen of its own size (a user's 1920x1080 monitor).
    WholeProgramWorld(int width, int height) : server_(width, height) {}

    /// The X server, the installed program, farmsim (and the flooding feed)
    /// and the farm configuration; false with the reason in `why`.
    bool start(const Farm& farm, QString* why) {
        if (::access("/proc/net/snmp", R_OK) != 0 || qgetenv("VN_PRIVATE_NETWORK") != "1") {
            return fail(why, "not in a private network (run the binary itself, it re-enters one)");
        }
        if (!server_.ok()) {
            return fail(why, server_.reason());
        }
        if (!dir_.isValid()) {
            return fail(why, "no temporary folder");
        }
        home = path("home");
        QDir().mkpath(home + "/config");
        QDir().mkpath(path("runtime"));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        shots = screenshotFolder();
        QDir().mkpath(shots);
        if (!install(why)) {
            return false;
        }
        const QString portsFile = path("farm.ports");
        QStringList args = {"--supervisor-port",
                            "0",
                            "--worker-port",
                            "0",
                            "--sub-port",
                            "0",
                            "--jobs",
                            QString::number(farm.jobs),
                            "--workers",
                            QString::number(farm.workers),
                            "--instances",
                            "4",
                            "--work-items",
                            "24",
                            "--work-seconds",
                            QString::number(farm.workSeconds),
                            "--rate",
                            QString::number(farm.rate),
                            "--admin",
                            "root",
                            "--log-folder",
                            path("logs"),
                            "--service-logs",
                            path("logs"),
                            "--run-for",
                            QString::number(farm.runForSeconds),
                            "--ports-file",
                            portsFile};
        if (userName() != "root") {
            args << "--admin" << userName();
        }
        if (!farm.centralPrefs) {
            args << "--no-central-prefs";
        }
        if (!farm.namesFile.isEmpty()) {
            args << "--names-file" << farm.namesFile;
        }
        if (!farm.proxy || farm.flood) {
            args << "--proxy-port"
                 << "-1";
        }
        QDir().mkpath(path("logs"));
        // The farm's ports are bound without SO_REUSEADDR: a connection it
        // closed (it closes each after its answer) would hold its port for a
        // minute in TIME_WAIT, and a farm started again could not bind it.
        // The test's own network then keeps no such sockets.
        if (farm.restartable) {
            QFile buckets(QStringLiteral("/proc/sys/net/ipv4/tcp_max_tw_buckets"));
            if (!buckets.open(QIODevice::WriteOnly) || buckets.write("0\n") != 2) {
                return fail(why, "the private network's TIME_WAIT cannot be turned off");
            }
        }
        restartable_ = farm.restartable;
        farmArgs_ = args + farm.farmArgs;
        farmStartSeconds_ = farm.startSeconds;
        if (!startFarm(farmArgs_, why)) {
            return false;
        }
        if (farm.flood) {
            const QString floodPorts = path("flood.ports");
            flood.process.setProcessChannelMode(QProcess::MergedChannels);
            flood.process.start(
                qBuiltPath(FEEDFLOOD_BINARY),
                QStringList{"--seconds", "20", "--ports-file", floodPorts} + farm.floodArgs);
            if (!flood.process.waitForStarted(10000) ||
                readPorts(floodPorts, "proxy", 15000).isEmpty()) {
                return fail(why, "feedflood did not start");
            }
        }
        QFile conf(path("vn.conf"));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write(QStringLiteral("supervisor_host = 127.0.0.1\nsupervisor_port = %1\n"
                                      "supervisor_sub_port = %2\nworker_port = %3\n"
                                      "worker_address = 127.0.0.1\nclient_logpath = %4\n")
                           .arg(ports["supervisor"], ports["sub"], ports["worker"], path("logs"))
                           .toUtf8()) < 0) {
            return fail(why, "the farm configuration could not be written");
        }
        conf.close();
        QFile py(appDir + "/plugins/python/zz_whole_program_farm.py");
        if (!py.open(QIODevice::WriteOnly) ||
            py.write(
                QStringLiteral("import vn\nvn.setconfig('%1')\nvn.setsupervisor('127.0.0.1')\n")
                    .arg(path("vn.conf"))
                    .toUtf8()) < 0) {
            return fail(why, "the farm plug-in could not be written");
        }
        return true;
    }

    /// Starts farmsim again on the same ports with the world's options and
    /// then `moreArgs` (another --seed or --jobs makes it another farm),
    /// killing it first (as a machine that dies ends it) should it still
    /// run; false with the reason in `why`. The new farm answers once this
    /// returns true.
    bool restartFarm(const QStringList& moreArgs, QString* why) {
        if (!restartable_) {
            return fail(why, "the farm was not started to be restarted (Farm::restartable)");
        }
        farmSim.process.kill();
        farmSim.process.waitForFinished(10000);
        QStringList args = farmArgs_ + moreArgs;
        for (const char* side : {"supervisor", "worker", "sub"}) {
            const int at = args.indexOf(QStringLiteral("--%1-port").arg(side));
            if (at < 0 || at + 1 >= args.size() || !ports.contains(side)) {
                return fail(why, QStringLiteral("no %1 port to start farmsim on").arg(side));
            }
            args[at + 1] = ports.value(side);
        }
        return startFarm(args, why);
    }

    /// Starts the program with the settings file `settings` (the world's
    /// vornui.json unless given) and waits until its main window answers
    /// pings; false with the reason in `why`.
    /// Further arguments (`more`) come after the settings file; `window`
    /// names the first window to wait for (the main window unless given).
    bool startProgram(QString* why, const QString& settings = QString(),
                      const QStringList& more = QStringList(),
                      const QString& window = kMainWindow) {
        settingsFile = settings.isEmpty() ? path("vornui.json") : settings;
        program.process.setProcessEnvironment(environment());
        program.process.setStandardOutputFile(path("program.out"));
        program.process.setStandardErrorFile(path("program.out"), QIODevice::Append);
        program.process.start(appPrefix + "/bin/vornui",
                              QStringList{"--config", settingsFile} + more);
        if (!program.process.waitForStarted(10000)) {
            return fail(why, "the program did not start");
        }
        const PingRun first = ping(1, 90, window);
        if (!first.ran || first.answered == 0) {
            return fail(why, "the main window did not answer: " + first.text + "\n" + output());
        }
        return true;
    }

    /// Starts another copy of the program as `child`, in the folder
    /// `workingDirectory` with the arguments `args` (its output in the
    /// world's file `outputName`), as a user starts it from a shell there,
    /// and waits until its window `window` answers pings; false with the
    /// reason in `why`.
    bool startCopy(WholeChild& child, const QStringList& args, const QString& workingDirectory,
                   const QString& window, const QString& outputName, QString* why) {
        child.process.setProcessEnvironment(environment());
        child.process.setWorkingDirectory(workingDirectory);
        child.process.setStandardOutputFile(path(outputName));
        child.process.setStandardErrorFile(path(outputName), QIODevice::Append);
        child.process.start(appPrefix + "/bin/vornui", args);
        if (!child.process.waitForStarted(10000)) {
            return fail(why, "the copy did not start");
        }
        const PingRun first = ping(1, 90, window);
        if (!first.ran || first.answered == 0) {
            return fail(why, "the copy's window did not answer: " + first.text + "\n" +
                                 readFile(path(outputName)) + "\n--- log ---\n" +
                                 readFile(logPath()));
        }
        return true;
    }

    /// Asks the window `window` of `child` to close, as its close button
    /// does, and waits for `child` to end; false when it did not in time.
    bool closeCopy(WholeChild& child, const QString& window, int timeoutMs = 30000) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY), {"--name", window, "--close", "--find-seconds", "5"});
        p.waitForFinished(15000);
        return child.process.waitForFinished(timeoutMs);
    }

    /// Waits until the program has loaded the lists: the farm has answered
    /// its job and worker queries, and its processor time has settled (or
    /// `timeoutMs` is over; a program that never rests is measured as it
    /// is). False when the queries were not answered in time.
    bool waitForLists(int timeoutMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        const bool asked = waitFor(
            [&] {
                const QString log = supervisorLog();
                return log.contains("(job info) from 127.0.0.1 answered") &&
                       log.contains("(host info) from 127.0.0.1 answered");
            },
            timeoutMs);
        double last = processCpuSeconds(program.pid());
        for (int settled = 0; settled < 10 && clock.elapsed() < timeoutMs + 20000; ++settled) {
            QThread::msleep(2000);
            const double now = processCpuSeconds(program.pid());
            if (now - last < 0.1) {
                break;
            }
            last = now;
        }
        return asked;
    }

    /// The farm's supervisor log (a line per request answered) from byte
    /// `from` on.
    QString supervisorLog(qint64 from = 0) const {
        QFile f(path("logs/supelog"));
        if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) {
            return {};
        }
        return QString::fromUtf8(f.readAll());
    }
    qint64 supervisorLogSize() const { return QFileInfo(path("logs/supelog")).size(); }

    /// Pings the window every 250 ms for `seconds` (after finding it within
    /// `findSeconds`).
    PingRun ping(double seconds, int findSeconds = 10, const QString& window = kMainWindow) const {
        PingRun run;
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY),
                {"--name", window, "--seconds", QString::number(seconds), "--find-seconds",
                 QString::number(findSeconds)});
        p.waitForFinished(static_cast<int>((seconds + findSeconds + 10) * 1000));
        run.text =
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression("pings (\\d+) answered (\\d+) longest_ms (\\d+) unanswered (\\d+)")
                .match(run.text);
        if (m.hasMatch()) {
            run.ran = true;
            run.pings = m.captured(1).toInt();
            run.answered = m.captured(2).toInt();
            run.longestMs = m.captured(3).toInt();
            run.unanswered = m.captured(4).toInt();
        }
        return run;
    }

    /// Starts pinging in the background for `seconds`; `finishPing` reads it.
    void startPing(double seconds, const QString& window = kMainWindow) {
        pinger.process.setProcessEnvironment(displayEnvironment());
        pinger.process.start(qBuiltPath(WINPING_BINARY),
                             {"--name", window, "--seconds", QString::number(seconds)});
        pinger.process.waitForStarted(5000);
    }
    PingRun finishPing(int timeoutMs) {
        PingRun run;
        pinger.process.waitForFinished(timeoutMs);
        run.text = QString::fromUtf8(pinger.process.readAllStandardOutput() +
                                     pinger.process.readAllStandardError())
                       .trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression("pings (\\d+) answered (\\d+) longest_ms (\\d+) unanswered (\\d+)")
                .match(run.text);
        if (m.hasMatch()) {
            run.ran = true;
            run.pings = m.captured(1).toInt();
            run.answered = m.captured(2).toInt();
            run.longestMs = m.captured(3).toInt();
            run.unanswered = m.captured(4).toInt();
        }
        return run;
    }

    /// Asks the main window to close, as its close button does, and waits
    /// for the program to end; false when it did not within `timeoutMs`.
    bool closeProgram(int timeoutMs = 30000, const QString& window = kMainWindow) {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY), {"--name", window, "--close", "--find-seconds", "5"});
        p.waitForFinished(15000);
        return program.process.waitForFinished(timeoutMs);
    }

    /// A click of a mouse button (the left one unless told) at (x, y) of
    /// the screen, as a user clicks (xdotool), with a key held (such as
    /// "shift") when given.
    bool click(int x, int y, int button = 1, const QString& held = QString()) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        QStringList args = {"mousemove", QString::number(x), QString::number(y)};
        if (!held.isEmpty()) {
            args << "keydown" << held;
        }
        args << "click" << QString::number(button);
        if (!held.isEmpty()) {
            args << "keyup" << held;
        }
        p.start("xdotool", args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    /// xdotool with `args` on the program's display (keys, pointer moves),
    /// until it has done them all; false when it failed or took over 20 s.
    bool xdotool(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start("xdotool", args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    }

    /// Clicks the first button (or `button`: 3 the right one) at (x, y) and
    /// waits until what `watched` shows on the screen differs from what it
    /// showed before the click: the milliseconds until then, -1 when it did
    /// not change in `timeoutMs`. The looks are the rectangle's alone
    /// (winping), a small part of a millisecond each.
    qint64 clickUntilChanged(int x, int y, const QRect& watched, int timeoutMs = 30000,
                             int button = 1) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY), {"--click", QStringLiteral("%1,%2").arg(x).arg(y),
                                             "--button", QString::number(button), "--watch",
                                             QStringLiteral("%1,%2,%3,%4")
                                                 .arg(watched.x())
                                                 .arg(watched.y())
                                                 .arg(watched.width())
                                                 .arg(watched.height()),
                                             "--timeout-ms", QString::number(timeoutMs)});
        if (!p.waitForFinished(timeoutMs + 10000) || p.exitCode() != 0) {
            return -1;
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString key = QStringLiteral("changed_ms ");
        const int at = out.indexOf(key);
        bool ok = false;
        const qint64 ms = at < 0 ? -1 : out.mid(at + key.size()).trimmed().toLongLong(&ok);
        return ok ? ms : -1;
    }

    /// The text a paste of the X selection `which` ("CLIPBOARD" or
    /// "PRIMARY") would insert, as its owner gives it; empty with the reason
    /// in `why` when nobody owns it or it gave no text.
    QString selectionText(const QString& which, QString* why = nullptr) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY), {"--selection", which, "--timeout-ms", "5000"});
        if (!p.waitForFinished(15000) || p.exitCode() != 0) {
            fail(why, QString::fromUtf8(p.readAllStandardError()).trimmed());
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    /// When the owner of the X selection `which` took it (the X server's
    /// milliseconds, which each copy its owner makes changes); -1 when
    /// nobody owns it or the owner does not tell.
    qint64 selectionOwnedSince(const QString& which) const {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY),
                {"--selection", which, "--owned-since", "--timeout-ms", "5000"});
        if (!p.waitForFinished(15000) || p.exitCode() != 0) {
            return -1;
        }
        bool ok = false;
        const qint64 time = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong(&ok);
        return ok ? time : -1;
    }

    /// The whole screen as `<shots>/<name>.png`; the path, empty on failure.
    QString screenshot(const QString& name) const {
        const QString ppm = path(name + ".ppm");
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(qBuiltPath(WINPING_BINARY), {"--shot", ppm});
        p.waitForFinished(20000);
        QImage image(ppm);
        const QString png = shots + "/" + name + ".png";
        QFile::remove(png);
        if (image.isNull() || !image.save(png)) {
            return {};
        }
        QFile::remove(ppm);
        return png;
    }

    double cpuSeconds() const { return processCpuSeconds(program.pid()); }
    qint64 rssKb() const { return processRssKb(program.pid()); }
    /// The resident memory in KiB once the program's allocator has given
    /// back every free page it keeps (glibc's malloc_trim, called through
    /// the debugger): what the live data takes, without the freed memory
    /// the allocator holds for the next reload, which swings by a third
    /// within a minute. -1 with the reason in `why` when the debugger could
    /// not be used.
    qint64 liveRssKb(QString* why) const {
        // The call runs on a thread the debugger stopped outside the
        // allocator: one stopped inside malloc holds its arena's lock, and
        // malloc_trim on that thread would wait for itself for ever (the
        // program hung so, its window frozen, in a loaded run). Should every
        // thread be in the allocator, the debugger lets the program go on
        // and looks again a moment later.
        const QString script = path("live-rss.py");
        {
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                *why = QStringLiteral("cannot write ") + script;
                return -1;
            }
            file.write(R"PY(import gdb
gdb.execute("sharedlibrary libc\\.so")
ALLOCATOR = ("malloc", "free", "realloc", "calloc", "memalign", "_int_", "tcache",
             "arena", "trim", "sysmalloc", "chunk", "consolidate", "heap")
def in_allocator(thread):
    thread.switch()
    frame = gdb.newest_frame()
    for _ in range(48):
        if frame is None:
            return False
        name = frame.name() or ""
        if any(word in name for word in ALLOCATOR):
            return True
        try:
            frame = frame.older()
        except gdb.error:
            return False
    return False
chosen = None
for thread in gdb.selected_inferior().threads():
    if not in_allocator(thread):
        chosen = thread
        break
if chosen is None:
    print("VN-TRIM busy")
else:
    chosen.switch()
    print("VN-TRIM done %d" % int(gdb.parse_and_eval("(int) malloc_trim(0)")))
)PY");
        }
        // A signal another thread takes while the call runs (a write to a
        // socket its peer closed) is passed on without stopping it; should
        // the call still be abandoned, the debugger not come back or every
        // thread be in the allocator, it is made again, up to five times.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0) {
                QThread::msleep(500);
            }
            QProcess gdb;
            gdb.setProcessChannelMode(QProcess::MergedChannels);
            // Only the C library's symbols are read; nothing is looked up
            // on the network.
            gdb.start(
                QStringLiteral("gdb"),
                {"-nx", "-batch", "-iex", "set debuginfod enabled off", "-iex", "set auto-load no",
                 "-iex", "set auto-solib-add off", "-iex", "handle all nostop noprint pass", "-p",
                 QString::number(program.pid()), "-x", script});
            if (!gdb.waitForStarted(10000)) {
                *why = QStringLiteral("gdb cannot be started (apt-get install gdb)");
                return -1;
            }
            if (!gdb.waitForFinished(60000)) {
                // Once in a long loaded run the debugger did not come back:
                // it is ended (the program goes on, detached) and asked
                // again.
                gdb.kill();
                gdb.waitForFinished(5000);
                // A debugger killed while attached can leave the program
                // stopped: it is woken before the next try.
                ::kill(static_cast<pid_t>(program.pid()), SIGCONT);
                *why = QStringLiteral("gdb did not finish within 60 s");
                continue;
            }
            const QString said = QString::fromLocal8Bit(gdb.readAll());
            if (gdb.exitCode() == 0 && said.contains(QRegularExpression("VN-TRIM done [01]"))) {
                return rssKb();
            }
            *why = said.contains(QStringLiteral("VN-TRIM busy"))
                       ? QStringLiteral("every thread was in the allocator")
                       : QStringLiteral("malloc_trim could not be called: ") + said.right(400);
        }
        return -1;
    }

    /// What the program wrote: its standard output and error, then its log.
    QString output() const {
        return readFile(path("program.out")) + "\n--- log ---\n" + readFile(logPath());
    }
    QString logPath() const { return home + "/vornUI.log"; }

    /// A file of the world's temporary folder.
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    static QString readFile(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    /// A JSON file's top object (a settings file's members); empty when
    /// the file is missing or holds no object.
    static QJsonObject readJsonObject(const QString& name) {
        return QJsonDocument::fromJson(readFile(name).toUtf8()).object();
    }

    QString home;          // the program's home
    QString shots;         // this run's screenshot folder
    QString appPrefix;     // the installed program's prefix
    QString appDir;        // its application directory
    QString settingsFile;  // the settings file the program was given
    // Further environment of the program (settings by VORNUI_<KEY>).
    QMap<QString, QString> programEnvironment;
    QMap<QString, QString> ports;
    WholeChild farmSim;
    WholeChild flood;
    WholeChild pinger;
    WholeChild program;  // ended first: declared last

private:
    QStringList farmArgs_;  // how farmsim was started
    int farmStartSeconds_ = 60;
    bool restartable_ = false;

    static bool fail(QString* why, const QString& reason) {
        if (why) {
            *why = reason;
        }
        return false;
    }

    static QString userName() {
        const QByteArray user = qgetenv("USER");
        return user.isEmpty() ? QStringLiteral("root") : QString::fromLocal8Bit(user);
    }

    QProcessEnvironment displayEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server_.display());
        return env;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = displayEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("XAUTHORITY", home + "/.Xauthority");
        env.insert("VORNUI_FARM_CONFIG", path("vn.conf"));
        env.insert("VN_SUPERVISOR", "127.0.0.1");
        env.insert("PYTHONPATH", qBuiltPath(VN_PYTHON_DIR));
        env.remove("QT_QPA_PLATFORMTHEME");
        for (auto it = programEnvironment.cbegin(); it != programEnvironment.cend(); ++it) {
            env.insert(it.key(), it.value());
        }
        return env;
    }

    // The program as a site installs it, and the farm's Python files beside
    // it as a farm installation brings them.
    bool install(QString* why) {
        appPrefix = qEnvironmentVariable("VN_WHOLE_APP");
        if (appPrefix.isEmpty()) {
            appPrefix = path("app");
            QProcess cmake;
            cmake.setProcessChannelMode(QProcess::MergedChannels);
            cmake.start("cmake",
                        {"--install", QString::fromStdString(buildRoot()), "--prefix", appPrefix});
            if (!cmake.waitForFinished(120000) || cmake.exitCode() != 0) {
                return fail(why, "cmake --install failed: " +
                                     QString::fromUtf8(cmake.readAllStandardOutput()));
            }
        }
        appDir = QFileInfo(QFileInfo(appPrefix + "/bin/vornui").canonicalFilePath()).path();
        if (appDir.isEmpty() || appDir == ".") {
            return fail(why, "no program at " + appPrefix + "/bin/vornui");
        }
        if (!qEnvironmentVariableIsEmpty("VN_WHOLE_APP")) {
            return true;  // laid out by whoever installed it
        }
        const QString from = qBuiltPath(VN_PYTHON_DIR) + "/plugins/python";
        const QString to = appDir + "/plugins/python";
        QDir().mkpath(to);
        QProcess copy;
        copy.start("cp", {"-r", from + "/.", to + "/"});
        if (!copy.waitForFinished(30000) || copy.exitCode() != 0) {
            return fail(why, "the farm's Python files could not be copied");
        }
        return true;
    }

    // farmsim with `args`, until it has written its ports.
    bool startFarm(const QStringList& args, QString* why) {
        const QString portsFile = path("farm.ports");
        QFile::remove(portsFile);
        farmSim.process.setStandardOutputFile(path("farmsim.log"), QIODevice::Append);
        farmSim.process.setStandardErrorFile(path("farmsim.log"), QIODevice::Append);
        farmSim.process.start(qBuiltPath(FARMSIM_BINARY), args);
        if (!farmSim.process.waitForStarted(10000)) {
            return fail(why, "farmsim did not start");
        }
        ports = readPorts(portsFile, "supervisor", farmStartSeconds_ * 1000);
        if (ports.isEmpty()) {
            return fail(why, "farmsim wrote no ports: " + readFile(path("farmsim.log")));
        }
        return true;
    }

    // A ports file ("name=port" lines) once it names `key`.
    static QMap<QString, QString> readPorts(const QString& file, const QString& key,
                                            int timeoutMs) {
        QMap<QString, QString> found;
        waitFor(
            [&] {
                found.clear();
                for (const QString& line : readFile(file).split('\n')) {
                    const int eq = line.indexOf('=');
                    if (eq > 0) {
                        found.insert(line.left(eq), line.mid(eq + 1).trimmed());
                    }
                }
                return found.contains(key);
            },
            timeoutMs);
        return found.contains(key) ? found : QMap<QString, QString>();
    }
};

}  // namespace vntest
