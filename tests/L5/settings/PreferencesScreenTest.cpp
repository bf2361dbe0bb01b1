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
#include "FarmProgramWorld.h"
#include "ScreenNeeds.h"
#include "XvfbServer.h"

namespace {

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
        VN_SCREEN_MISSING() << "xdotool is not installed (scripts/setup installs it)";
    }
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    vntest::FarmProgramWorld world;
    QString why;
    ASSERT_TRUE(world.start(30, 6, 170, &why)) << why.toStdString();
    const QString& shots = world.shots;
    const QProcessEnvironment env = world.environment(server, "preferences");

    vntest::ChildProcess program;
    program.process.setProcessEnvironment(env);
    program.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.process.start(vntest::qBuiltPath(VN_PREFERENCES_PROGRAM),
                          {"--config", world.path("vornui.json")});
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
    for (const char* name :
         {"-ui-page.png", "-recorded.png", "-customization-page.png", "-plugins-page.png",
          "-vorn-supervisor.png", "-vorn-advanced.png", "-mini-view.png"}) {
        EXPECT_FALSE(QImage(shots + "/preferences" + name).isNull()) << name;
    }
}

}  // namespace
