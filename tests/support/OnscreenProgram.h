#pragma once
// What the real-window tests share: a fresh screenshot path in the build's
// screenshot folder, and the environment of a program they show on their
// own X server with the binary's private home (never the user's).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include "PrivateHome.h"
#include "XvfbServer.h"

namespace vntest {

/// Reads the program's report lines until one starts with the key or the
/// deadline passes; returns the rest of that line (empty: not seen).
inline QString waitFor(QProcess& program, QStringList& seen, const QString& key, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const QString& line : seen) {
            if (line.startsWith(key + QLatin1Char(' '))) {
                return line.mid(key.size() + 1).trimmed();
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

/// Runs xdotool with the arguments on the environment's display; true when it succeeded.
inline bool xdotool(const QProcessEnvironment& env, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

/// `<folder>/<name>`, the folder made and an old screenshot of that name
/// removed (so a test never looks at a picture of an earlier run).
inline QString freshScreenshot(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    const QString png = folder + QLatin1Char('/') + name;
    QFile::remove(png);
    return png;
}

/// The system environment with the display of `server`, the xcb platform
/// and the private home's folders.
inline QProcessEnvironment onscreenEnvironment(const XvfbServer& server) {
    const QString home = privateHomePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), privateHome().runtime);
    env.insert(QStringLiteral("XAUTHORITY"), home + QStringLiteral("/.Xauthority"));
    return env;
}

/// Runs an on-screen `program` (which saves the screenshot `png` and prints
/// "FRAME <name> x y w h" for each window it showed and "CHECK FAIL ..." for
/// each check of its own that failed) on `server`, and checks that it ended
/// well and that each of the `windows` frames is on the screenshot and not
/// blank.
inline void runFramedOnscreenProgram(const XvfbServer& server, const QString& program,
                                     const QString& png, int timeoutMs, int windows) {
    QProcess process;
    process.setProcessEnvironment(onscreenEnvironment(server));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {png});
    ASSERT_TRUE(process.waitForFinished(timeoutMs)) << "the program did not finish";
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();

    QMap<QString, QRect> frames;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            ADD_FAILURE() << line.toStdString();
        }
        if (line.startsWith(QLatin1String("FRAME "))) {
            const QStringList p = line.mid(6).simplified().split(QLatin1Char(' '));
            if (p.size() == 5) {
                frames[p[0]] = QRect(p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toInt());
            }
        }
    }
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(frames.size(), windows);
    for (auto it = frames.begin(); it != frames.end(); ++it) {
        const QRect onScreen = it.value().intersected(image.rect());
        ASSERT_GT(onScreen.width(), 100) << it.key().toStdString() << " is not on the screen";
        QSet<QRgb> colours;
        for (int y = onScreen.top(); y <= onScreen.bottom(); ++y) {
            for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
            }
        }
        EXPECT_GE(colours.size(), 8) << it.key().toStdString() << " looks blank";
    }
}

}  // namespace vntest
