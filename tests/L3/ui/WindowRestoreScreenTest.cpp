// The main window closed and made again, as at restarts, in a real window
// on an X server of its own: it comes back where it was each time, and one
// saved reaching below the screen comes back wholly on it. The screenshot
// stays in the build folder.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenNeeds.h"
#include "ScreenshotFolder.h"

namespace {

struct Screen {
    const char* what;
    int width;
    int height;
    const char* scale;  // QT_SCALE_FACTOR, null for none
    const char* scenario;
    const char* shot;  // the screenshot checked, null for none
    int checks;
};

// The program on its own X server: the number of checks it made, each
// failed one reported.
// `home`, when given, is the program's home folder (its user layouts).
void runOn(const Screen& screen, const QString& settingsFile = QString(),
           const QString& home = QString()) {
    SCOPED_TRACE(screen.what);
    vntest::XvfbServer server(screen.width, screen.height);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString dir = vntest::screenshotFolder();
    const QString png =
        screen.shot != nullptr ? vntest::freshScreenshot(dir, screen.shot) : QString();
    QProcess program;
    QProcessEnvironment env = vntest::onscreenEnvironment(server);
    if (!home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    }
    if (screen.scale != nullptr) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(screen.scale));
    }
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{dir};
    if (screen.scenario != nullptr) {
        arguments << QString::fromLatin1(screen.scenario);
    }
    if (!settingsFile.isEmpty()) {
        arguments << settingsFile;
    }
    program.start(vntest::qBuiltPath(VN_RESTORED_WINDOW_PROGRAM), arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(5000);
        FAIL() << "the program did not finish";
    }
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();
    int checks = 0;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            ADD_FAILURE() << line.toStdString();
        }
        checks += line.startsWith(QLatin1String("CHECK ")) ? 1 : 0;
    }
    EXPECT_EQ(checks, screen.checks) << out.toStdString();
    if (screen.shot != nullptr) {
        EXPECT_FALSE(QImage(png).isNull());
    }
}

TEST(WindowRestoreOnScreen, ComesBackWhereItWasAndOnTheScreen) {
    runOn({"a monitor", 1600, 1000, nullptr, nullptr, "main-window-restored-on-screen.png", 13});
}

// A screen narrower than the form's minimum of 800 pixels: 1024 pixels at a
// scale factor of 1.5 are 683 wide. The window opened wider than the screen,
// its panes off it.
TEST(WindowRestoreOnScreen, AScreenNarrowerThanTheFormsMinimumHoldsTheWindow) {
    runOn({"a scaled small screen", 1024, 768, "1.5", "small",
           "main-window-first-start-small-screen.png", 2});
}

// 1024 x 600 at a scale factor of 2 is 512 x 300: the panes' minimums added
// up to more than that, so the window could not fit; its panes lay off the
// screen and over each other. A window and a floating pane left on a large
// screen come back on the small one, and so does every built-in layout.
TEST(WindowRestoreOnScreen, EveryLayoutFitsAScaledSmallScreen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("vornui.json"));
    runOn({"a large screen", 1920, 1080, nullptr, "large", nullptr, 2}, settings, dir.path());
    // The saved window and its floating pane, then Admin, Artist, Detailed,
    // Wrangler and the user's layout, and Artist, Wrangler and the user's
    // again with their previewer shown: four checks each.
    runOn({"a scaled small screen", 1024, 600, "2", "layouts",
           "main-window-small-screen-artist.png", 9 * 4 + 1},
          settings, dir.path());
}

// The Wrangler layout with the Running Instances and Administration panes
// shown, closed and started again three times: the panes came back a row
// of the list and two or three lines of the logs tall.
TEST(WindowRestoreOnScreen, ShownPanesKeepTheirHeightsAcrossRestarts) {
    for (const auto& size : {QSize(1600, 1000), QSize(1920, 1080)}) {
        runOn({size.width() == 1600 ? "a monitor" : "a large monitor", size.width(), size.height(),
               nullptr, "heights",
               size.width() == 1600 ? "main-window-restored-pane-heights-1600.png"
                                    : "main-window-restored-pane-heights-1920.png",
               4});
    }
}

}  // namespace
