// The list docks and the mini job view in a real window under an X server
// of the test's own: grouped and filtered job list, a farm change through
// the proxy in both lists, the hot key showing and hiding the mini view.
// The screenshots stay in the build folder.
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>

#include "BuildPaths.h"
#include "ListDockTestSupport.h"
#include "PrivateHome.h"
#include "ScreenNeeds.h"
#include "ScreenshotFolder.h"
#include "TempFolder.h"
#include "XvfbServer.h"
#include "farmsim/proxy/FarmSimProxyRunner.h"

namespace {

// Returns what the program reported under a key: "SHOT /a/b.png" gives "/a/b.png", and a line that
// is just the key gives the key. Lines already in seen are searched first, oldest first, so a
// report that came early is not lost. The space after the key keeps "MINI" from matching a
// "MINISHOT" line. An empty string means that the time ran out or the program ended.
QString waitFor(QProcess& program, QStringList& seen, const QString& key, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const QString& line : seen) {
            if (line == key || line.startsWith(key + QLatin1Char(' '))) {
                return line == key ? key : line.mid(key.size() + 1).trimmed();
            }
        }
        if (program.state() == QProcess::NotRunning) {
            break;
        }
        // Waits in slices of 100 ms, so that the loop gets back to the time limit and to the check
        // that the program still runs.
        program.waitForReadyRead(100);
        // Takes complete lines only; the start of a line still being written stays in the process
        // buffer for the next turn.
        while (program.canReadLine()) {
            seen << QString::fromLocal8Bit(program.readLine()).trimmed();
        }
    }
    return QString();
}

// Forgets what was seen of a key, so that its next report is waited for.
void forget(QStringList& seen, const QString& key) {
    // Runs from the end so that removals do not shift entries still to be looked at. The match is
    // the one waitFor uses, so forgetting "MINI" keeps "MINISHOT".
    for (int i = seen.size() - 1; i >= 0; --i) {
        if (seen.at(i) == key || seen.at(i).startsWith(key + QLatin1Char(' ')))
            seen.removeAt(i);
    }
}

// The environment carries the DISPLAY of the test's own server, so the keys go there and not to
// the desktop of whoever runs the test. A tool that does not start, takes over 10 seconds or exits
// with an error gives false.
bool xdotool(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Looks at every third pixel in both directions, which is enough to tell a drawn window from a
// blank one: a 9 x 6 image is sampled at x 0, 3, 6 and y 0, 3, six pixels in all. The mask drops
// the alpha byte, so equal colours of different opacity count once.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return colours.size();
}

TEST(ListDocksOnScreen, GroupedListFeedAndMiniViewByHotKey) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
    }
    vntest::XvfbServer server(1280, 1024);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    FarmSimOptions o = farmSimTestOptions();
    // The real clock, since the change made further down is stamped with the current time.
    o.state.startTime = 0;
    o.state.jobs = 40;
    o.state.workers = 8;
    FarmSimRunner farm(o);
    ASSERT_TRUE(farm.started());
    FarmSimProxyOptions po;
    // Port 0 lets the system choose free ports; the chosen ones are read back from the proxy for
    // the program's arguments.
    po.feedPort = 0;
    po.catchUpPort = 0;
    po.scanIntervalMs = 100;
    FarmSimProxyRunner proxy(farm.sim(), po);
    std::string error;
    ASSERT_TRUE(proxy.start(error)) << error;

    vntest::TempFolder dir("listdocks");
    const std::string conf =
        dir.write("vn.conf", "supervisor_port = " + std::to_string(farm.sim().supervisorPort()) +
                                 "\nworker_port = " + std::to_string(farm.sim().workerPort()) +
                                 "\nclient_logpath = " + dir.path() + "/nologs\n");
    const QString shots = vntest::screenshotFolder();
    ASSERT_TRUE(QDir().mkpath(shots));
    // Screenshots of an earlier run are removed first, or they could pass the image checks at the
    // end in place of ones the program did not write.
    QFile::remove(shots + QStringLiteral("/job-list.png"));
    QFile::remove(shots + QStringLiteral("/mini-jobs.png"));
    QFile::remove(shots + QStringLiteral("/advanced-filter.png"));

    const QString home = vntest::privateHomePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), vntest::privateHome().runtime);
    env.insert(QStringLiteral("XAUTHORITY"), home + QStringLiteral("/.Xauthority"));
    QProcess program;
    program.setProcessEnvironment(env);
    // Standard output carries the reports that waitFor reads; standard error goes straight to the
    // test's own output.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(
        vntest::qBuiltPath(VN_LIST_DOCKS_PROGRAM),
        {QString::fromStdString(conf), QString::number(proxy.feedPort()),
         QString::number(proxy.catchUpPort()), vntest::qBuiltPath(VN_SHIPPED_THEMES "/Dark.qss"),
         QString::fromStdString(dir.path() + "/settings.json"), shots});
    QStringList seen;
    const QString shot = waitFor(program, seen, QStringLiteral("SHOT"), 40000);
    ASSERT_FALSE(shot.isEmpty()) << seen.join('\n').toStdString() << "\nstate " << program.state()
                                 << " exit " << program.exitStatus() << "/" << program.exitCode()
                                 << " " << program.errorString().toStdString();
    // Every tool button shows its icon: reset, advanced search, add level,
    // add preset, configure, the own-jobs button and six status buttons;
    // the worker list five status buttons and its four tool buttons.
    const QStringList icons =
        waitFor(program, seen, QStringLiteral("ICONS"), 5000).split(QLatin1Char(' '));
    // Guards the at() calls below. A missing report is an empty string, which splits into one
    // empty part, so it fails here with size 1.
    ASSERT_EQ(icons.size(), 2) << seen.join('\n').toStdString();
    EXPECT_GE(icons.at(0).toInt(), 12);
    EXPECT_GE(icons.at(1).toInt(), 9);
    const QString filterShot = waitFor(program, seen, QStringLiteral("FILTERSHOT"), 10000);
    EXPECT_FALSE(filterShot.isEmpty());
    const QString filter = waitFor(program, seen, QStringLiteral("FILTER"), 5000);
    // The report is a row count, a space and the filter text: "7 priority:>=0,status:=run" gives 7
    // rows and the rest as the filter. The count must lie strictly between 0 and the farm's 40
    // jobs, which shows that the filter kept some rows and dropped others.
    const int rows = filter.section(QLatin1Char(' '), 0, 0).toInt();
    EXPECT_EQ(filter.section(QLatin1Char(' '), 1), QStringLiteral("priority:>=0,status:=run"))
        << filter.toStdString();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 40);
    const int id = waitFor(program, seen, QStringLiteral("WATCH"), 5000).toInt();
    ASSERT_GT(id, 0);
    ASSERT_FALSE(waitFor(program, seen, QStringLiteral("READY"), 5000).isEmpty());

    // A change on the farm reaches both lists through the proxy.
    {
        // The block ends the lock before the wait that follows, so it is not held while the change
        // has to travel to the program.
        auto lock = farm.sim().lock();
        VnJob* job = farm.sim().state().findJob(id);
        ASSERT_NE(job, nullptr);
        job->priority(777);
        VnTime now;
        now.setToNow();
        job->lastupdate(now);
    }
    // Here the key is the whole expected line, so waitFor returns the key itself; a timeout gives
    // an empty string and fails the comparison.
    EXPECT_EQ(waitFor(program, seen, QStringLiteral("FOLLOWED 777"), 5000),
              QStringLiteral("FOLLOWED 777"))
        << seen.join('\n').toStdString();

    // The hot key shows the mini view, and hides it again.
    ASSERT_TRUE(xdotool(env, {"key", "ctrl+shift+j"}));
    EXPECT_EQ(waitFor(program, seen, QStringLiteral("MINI"), 10000), QStringLiteral("shown"))
        << seen.join('\n').toStdString();
    const QString miniShot = waitFor(program, seen, QStringLiteral("MINISHOT"), 10000);
    EXPECT_FALSE(miniShot.isEmpty());
    // Otherwise the next wait would find the old "MINI shown" line at once and never see the
    // second report.
    forget(seen, QStringLiteral("MINI"));
    ASSERT_TRUE(xdotool(env, {"key", "ctrl+shift+j"}));
    EXPECT_EQ(waitFor(program, seen, QStringLiteral("MINI"), 10000), QStringLiteral("hidden"));
    program.terminate();
    // The kill covers a program that does not answer terminate() within 5 seconds. The proxy is
    // stopped after that, when its client is gone.
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    proxy.stop();

    const QImage list(shot);
    ASSERT_FALSE(list.isNull());
    EXPECT_GE(colourCount(list), 8) << "the screen looks blank";
    const QImage small(miniShot);
    ASSERT_FALSE(small.isNull());
    EXPECT_GE(colourCount(small), 8);
}

}  // namespace
