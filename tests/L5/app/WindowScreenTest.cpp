// The program in a real window under an X server of its own, against the
// farmsim program with its change feed: the title, a theme switch, a
// built-in layout, the state across a restart and the error bar when the
// feed is lost; screenshots stay in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "XvfbServer.h"
#include "util/SystemUtil.h"

namespace {

// A child process that is always ended with the test.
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

QStringList linesStarting(const QStringList& lines, const QString& word) {
    QStringList found;
    for (const QString& l : lines) {
        if (l.startsWith(word + ' ')) {
            found << l.mid(word.size() + 1);
        }
    }
    return found;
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

TEST(WindowOnScreen, ThemeLayoutStateAndFeedLossInARealWindow) {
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
                                                            "40",
                                                            "--workers",
                                                            "10",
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
        f.write(
            QStringLiteral("supervisor_host = 127.0.0.1\nsupervisor_port = %1\nworker_port = %2\n"
                           "worker_address = 127.0.0.1\nclient_logpath = %3/logs\n")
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
    const QString settings = dir.path() + "/vornui.json";
    auto run = [&](const QString& scenario, QStringList& out,
                   const std::function<void(QProcess&)>& during) {
        Child program;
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
        env.insert("VN_SCENARIO", scenario);
        env.insert("VN_SHOT_PREFIX", shots + "/main-window");
        env.insert("VN_FEED_PORT", ports["proxy"]);
        env.insert("VN_CATCHUP_PORT", ports["catchup"]);
        env.insert("VN_APP_DIR", appDir);
        program.process.setProcessEnvironment(env);
        program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.process.start(vntest::qBuiltPath(VN_WINDOW_PROGRAM), {"--config", settings});
        if (!program.process.waitForStarted(10000)) {
            return -1;
        }
        QString text;
        QElapsedTimer clock;
        clock.start();
        bool hooked = false;
        while (program.process.state() != QProcess::NotRunning && clock.elapsed() < 100000) {
            program.process.waitForReadyRead(200);
            text += QString::fromLocal8Bit(program.process.readAllStandardOutput());
            if (!hooked && text.contains("RESTORED")) {
                hooked = true;
                during(program.process);
            }
        }
        if (program.process.state() != QProcess::NotRunning) {
            return -2;  // the destructor kills it
        }
        text += QString::fromLocal8Bit(program.process.readAllStandardOutput());
        out = text.split('\n', Qt::SkipEmptyParts);
        return program.process.exitStatus() == QProcess::NormalExit ? program.process.exitCode()
                                                                    : -3;
    };

    QStringList first;
    ASSERT_EQ(run("first", first, [](QProcess&) {}), 0) << first.join("\n").toStdString();
    EXPECT_TRUE(linesStarting(first, "MODAL").isEmpty()) << first.join("\n").toStdString();
    ASSERT_EQ(linesStarting(first, "TITLE").size(), 1) << first.join("\n").toStdString();
    EXPECT_TRUE(linesStarting(first, "TITLE").at(0).startsWith("Vorn! 7.5-2-23286"));
    EXPECT_EQ(linesStarting(first, "THEME"), (QStringList{"Blue", "Dark"}));
    ASSERT_EQ(linesStarting(first, "DOCKS").size(), 1);
    const QStringList admin = linesStarting(first, "DOCKS").at(0).split(' ');
    EXPECT_TRUE(admin.contains("MainCustomWorkerDock")) << admin.join(' ').toStdString();
    EXPECT_FALSE(admin.contains("MainCustomJobDock")) << admin.join(' ').toStdString();
    EXPECT_TRUE(admin.contains("hostPropertiesDock"));
    QImage blue(shots + "/main-window-blue.png");
    QImage dark(shots + "/main-window-dark.png");
    ASSERT_FALSE(blue.isNull());
    ASSERT_FALSE(dark.isNull());
    EXPECT_NE(blue, dark) << "the theme switch changed nothing on the screen";

    QStringList second;
    ASSERT_EQ(run("second", second,
                  [&](QProcess&) {
                      farm.process.kill();
                      farm.process.waitForFinished(5000);
                  }),
              0)
        << second.join("\n").toStdString();
    EXPECT_EQ(linesStarting(second, "THEME"), QStringList{"Dark"});
    ASSERT_EQ(linesStarting(second, "DOCKS").size(), 1);
    EXPECT_EQ(linesStarting(second, "DOCKS").at(0).split(' '), admin);
    EXPECT_EQ(linesStarting(second, "ERRORBAR"), QStringList{"Disconnected from supervisor proxy"});
    EXPECT_FALSE(QImage(shots + "/main-window-errorbar.png").isNull());
}

}  // namespace
