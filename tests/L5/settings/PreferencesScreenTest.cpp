// Preferences in a real window under an X server of its own, against the
// farmsim program: opened from the window's Edit menu with mouse clicks, the font size
// changed, a new mini job view shortcut typed into the recorder with
// xdotool, closed; then the theme is applied again and the new hot key
// shows the mini job view. Screenshots stay in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "XvfbServer.h"
#include "util/SystemUtil.h"

namespace {

struct Child {
    QProcess process;
    ~Child() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QMap<QString, QString> readPorts(const QString& path, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            QMap<QString, QString> ports;
            for (const QByteArray& line : f.readAll().split('\n')) {
                const int eq = line.indexOf('=');
                if (eq > 0) {
                    ports.insert(QString::fromLatin1(line.left(eq)),
                                 QString::fromLatin1(line.mid(eq + 1)));
                }
            }
            if (ports.contains("supervisor") && ports.contains("proxy")) {
                return ports;
            }
        }
        QThread::msleep(50);
    }
    return {};
}

bool copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(from + '/' + f, to + '/' + f)) {
            return false;
        }
    }
    return true;
}

// Reads the program's lines until one starts with `word`; returns the rest
// of that line (a null text when the time ran out or the program ended).
QString waitFor(QProcess& program, QStringList& seen, const QString& word, int ms) {
    QElapsedTimer clock;
    clock.start();
    QString pending;
    while (clock.elapsed() < ms) {
        for (const QString& line : seen) {
            if (line.startsWith(word + ' ')) {
                return line.mid(word.size() + 1);
            }
        }
        if (program.state() == QProcess::NotRunning) {
            break;
        }
        program.waitForReadyRead(100);
        while (program.canReadLine()) {
            seen << QString::fromLocal8Bit(program.readLine()).trimmed();
        }
    }
    return QString();
}

bool xdotool(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

TEST(PreferencesOnScreen, FontSizeAndMiniViewShortcutChangedInPreferencesApplyOnClose) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
    }
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        GTEST_SKIP() << server.reason().toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = vntest::qBuiltPath(VN_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString appDir = dir.path() + "/app";
    ASSERT_TRUE(copyFolder(vntest::qBuiltPath(VN_SHIPPED_THEMES), appDir + "/plugins/themes"));
    ASSERT_TRUE(copyFolder(vntest::qBuiltPath(VN_PYTHON_DIR) + "/plugins/python",
                           appDir + "/plugins/python"));

    Child farm;
    const QString portsFile = dir.path() + "/ports";
    farm.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    farm.process.start(vntest::qBuiltPath(FARMSIM_BINARY), {"--supervisor-port",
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
                                                            "30",
                                                            "--workers",
                                                            "6",
                                                            "--admin",
                                                            util::username(),
                                                            "--no-central-prefs",
                                                            "--run-for",
                                                            "170",
                                                            "--ports-file",
                                                            portsFile});
    ASSERT_TRUE(farm.process.waitForStarted(10000));
    const auto ports = readPorts(portsFile, 15000);
    ASSERT_FALSE(ports.isEmpty()) << "farmsim wrote no ports";
    const QString conf = dir.path() + "/vn.conf";
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("supervisor_host = 127.0.0.1\nsupervisor_port = %1\nworker_port = "
                               "%2\nworker_address = 127.0.0.1\nclient_logpath = %3/logs\n")
                    .arg(ports["supervisor"], ports["worker"], dir.path())
                    .toUtf8());
        QFile py(appDir + "/plugins/python/zz_test_farm.py");
        ASSERT_TRUE(py.open(QIODevice::WriteOnly));
        py.write(QStringLiteral("import vn\nvn.setconfig('%1')\nvn.setsupervisor('127.0.0.1')\n")
                     .arg(conf)
                     .toUtf8());
    }
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", server.display());
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", vntest::privateHome().runtime);
    env.insert("XAUTHORITY", home + "/.Xauthority");
    env.insert("VORNUI_FARM_CONFIG", conf);
    env.insert("VN_SUPERVISOR", "127.0.0.1");
    env.insert("PYTHONPATH", vntest::qBuiltPath(VN_PYTHON_DIR));
    env.insert("VN_SHOT_PREFIX", shots + "/preferences");
    env.insert("VN_FEED_PORT", ports["proxy"]);
    env.insert("VN_CATCHUP_PORT", ports["catchup"]);
    env.insert("VN_APP_DIR", appDir);

    Child program;
    program.process.setProcessEnvironment(env);
    program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process.start(vntest::qBuiltPath(VN_PREFERENCES_PROGRAM),
                          {"--config", dir.path() + "/vornui.json"});
    ASSERT_TRUE(program.process.waitForStarted(10000));
    QStringList seen;
    QProcess& p = program.process;
    // Edit, then "Preferences...", clicked on the screen.
    const QStringList menu = waitFor(p, seen, "MENU", 100000).split(' ');
    ASSERT_EQ(menu.size(), 2) << seen.join('\n').toStdString();
    ASSERT_TRUE(xdotool(env, {"mousemove", menu[0], menu[1], "click", "1"}));
    const QStringList item = waitFor(p, seen, "ITEM", 20000).split(' ');
    ASSERT_EQ(item.size(), 2) << seen.join('\n').toStdString();
    ASSERT_TRUE(xdotool(env, {"mousemove", item[0], item[1], "click", "1"}));
    EXPECT_EQ(waitFor(p, seen, "PAGES", 20000), "UI,Vorn,Customization,Plugins,Filtering")
        << seen.join('\n').toStdString();
    ASSERT_EQ(waitFor(p, seen, "RECORDER", 20000), "ready") << seen.join('\n').toStdString();
    ASSERT_TRUE(xdotool(env, {"key", "ctrl+alt+k"}));
    EXPECT_EQ(waitFor(p, seen, "SHORTCUT", 20000), "CTRL+ALT+K") << seen.join('\n').toStdString();
    ASSERT_FALSE(waitFor(p, seen, "CLOSED", 20000).isNull()) << seen.join('\n').toStdString();
    EXPECT_EQ(waitFor(p, seen, "THEMES", 5000), "1") << "the font size re-applies the theme once";
    EXPECT_EQ(waitFor(p, seen, "FONT", 5000), "12");
    ASSERT_EQ(waitFor(p, seen, "HOTKEY", 5000), "ready");
    ASSERT_TRUE(xdotool(env, {"key", "ctrl+alt+k"}));
    EXPECT_EQ(waitFor(p, seen, "MINI", 20000), "shown") << seen.join('\n').toStdString();
    p.waitForFinished(20000);
    for (const QString& line : seen) {
        EXPECT_FALSE(line.startsWith("TIMEOUT") || line.startsWith("MODAL")) << line.toStdString();
    }
    for (const char* name : {"-ui-page.png", "-recorded.png", "-customization-page.png",
                             "-plugins-page.png", "-vorn-advanced.png", "-mini-view.png"}) {
        EXPECT_FALSE(QImage(shots + "/preferences" + name).isNull()) << name;
    }
}

}  // namespace
