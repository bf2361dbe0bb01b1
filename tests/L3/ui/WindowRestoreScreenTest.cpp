// The main window closed and made again, as at restarts, in a real window
// on an X server of its own: it comes back where it was each time, and one
// saved reaching below the screen comes back wholly on it. The screenshot
// stays in the build folder.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenNeeds.h"

namespace {

TEST(WindowRestoreOnScreen, ComesBackWhereItWasAndOnTheScreen) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString dir = vntest::qBuiltPath(VN_SCREENSHOT_DIR);
    const QString png = vntest::freshScreenshot(dir, "main-window-restored-on-screen.png");
    QProcess program;
    program.setProcessEnvironment(vntest::onscreenEnvironment(server));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_RESTORED_WINDOW_PROGRAM), {dir});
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
    EXPECT_EQ(checks, 13) << out.toStdString();
    EXPECT_FALSE(QImage(png).isNull());
}

}  // namespace
