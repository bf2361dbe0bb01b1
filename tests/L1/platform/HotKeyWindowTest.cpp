#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "BuildPaths.h"
#include "PlatformTestEnvironment.h"
#include "ScreenNeeds.h"
#include "XvfbServer.h"

namespace {

// The next line the program prints, or an empty text after the time-out.
QString nextLine(QProcess& program, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!program.canReadLine() && clock.elapsed() < timeoutMs) {
        program.waitForReadyRead(100);
    }
    return program.canReadLine() ? QString::fromUtf8(program.readLine()).trimmed() : QString();
}

// The hot key in a program that runs Qt on the same X server, as the real
// program does: each press shows or hides its compact window, and another
// X client sees the window appear and go.
TEST(HotKeyWindow, ThePressTogglesTheCompactWindowOnScreen) {
    vntest::XvfbServer server;
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty()) {
        VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // the private home
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_HOTKEY_WINDOW_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_EQ(nextLine(program, 10000), "ready");

    const QStringList visibleWindow{"search", "--onlyvisible", "--name", "^Mini job view$"};
    EXPECT_NE(server.run(xdotool, visibleWindow), 0);  // hidden at first

    ASSERT_EQ(server.run(xdotool, {"key", "ctrl+shift+j"}), 0);
    EXPECT_EQ(nextLine(program), "shown");
    EXPECT_EQ(server.run(xdotool, visibleWindow), 0);

    ASSERT_EQ(server.run(xdotool, {"key", "ctrl+shift+j"}), 0);
    EXPECT_EQ(nextLine(program), "hidden");
    EXPECT_NE(server.run(xdotool, visibleWindow), 0);

    program.write("quit\n");
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAll().trimmed().isEmpty());  // no further toggles
}

}  // namespace
