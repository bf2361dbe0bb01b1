// The thumbnail grid and the image-sequence player in a real window on an X
// server of its own, drawing with OpenGL; the screenshots stay in the build
// folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include "BuildPaths.h"
#include "PrivateHome.h"
#include "ScreenNeeds.h"
#include "ScreenshotFolder.h"
#include "TempFolder.h"
#include "XvfbServer.h"

namespace {

/// What one of the window programs printed, run on the server with its
/// screenshots going to `shots`; fails the test when it did not finish.
QString runOnScreen(const vntest::XvfbServer& server, const QString& program,
                    const QStringList& arguments, QProcess& process) {
    const QString home = vntest::privateHomePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), vntest::privateHome().runtime);
    env.insert(QStringLiteral("XAUTHORITY"), home + QStringLiteral("/.Xauthority"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.remove(QStringLiteral("OCIO"));  // the project's own colour configuration
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(180000)) << "the program did not finish";
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    std::printf("%s", qPrintable(output));
    return output;
}

/// Counts the program's CHECK lines, failing the test for each that failed.
int countChecks(const QString& output) {
    int checks = 0;
    for (const QString& line : output.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK "))) {
            ++checks;
            EXPECT_TRUE(line.section(' ', 2, 2) == QLatin1String("ok")) << line.toStdString();
        }
    }
    return checks;
}

TEST(FrameViewersOnScreen, GridAndPlayerDrawAndPlayARenderedSequence) {
    vntest::XvfbServer server(1600, 900);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    vntest::TempFolder work("frameviewers");
    const QString shots = vntest::screenshotFolder();
    ASSERT_TRUE(QDir().mkpath(shots));
    for (const char* name : {"thumbnail-grid.png", "previewer-frame-1.png", "frame-viewers.png"}) {
        QFile::remove(shots + QLatin1Char('/') + QLatin1String(name));
    }
    QProcess program;
    const QString output = runOnScreen(server, vntest::qBuiltPath(VN_FRAME_VIEWERS_PROGRAM),
                                       {shots, QString::fromStdString(work.path())}, program);
    EXPECT_GE(countChecks(output), 20) << "the program stopped early";
    EXPECT_TRUE(output.contains(QLatin1String("DONE failures 0")));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    for (const char* name : {"thumbnail-grid.png", "previewer-frame-1.png", "frame-viewers.png"}) {
        EXPECT_FALSE(QImage(shots + QLatin1Char('/') + QLatin1String(name)).isNull()) << name;
    }
}

// An 8000 x 8000 half-float frame reaches the screen, each quarter in its
// place, without holding the window: its conversion and mipmap levels are
// made on the read pool and its textures go up a tile per turn of the event
// loop. In one texture made on the GUI thread it held the window for 0.6 s
// (after a first frame that lets the software renderer make its shaders).
// Then quick steps through frames of mixed sizes, one missing, a colour space
// changed while the large frame goes up, and the pane closed meanwhile.
TEST(FrameViewersOnScreen, ALargeFrameIsShownWithoutHoldingTheWindow) {
    vntest::XvfbServer server(1600, 900);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    vntest::TempFolder work("largeframe");
    const QString shots = vntest::qBuiltPath(VN_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    QFile::remove(shots + QStringLiteral("/previewer-large-frame.png"));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Still cut into tiles; the sanitizers' pace says nothing of the gaps.
    const QString side = QStringLiteral("4500");
    const bool paced = false;
#else
    const QString side = QStringLiteral("8000");
    const bool paced = true;
#endif
    QProcess program;
    const QString output = runOnScreen(server, vntest::qBuiltPath(VN_LARGE_FRAME_PROGRAM),
                                       {shots, QString::fromStdString(work.path()), side}, program);
    EXPECT_GE(countChecks(output), 14) << "the program stopped early";
    EXPECT_TRUE(output.contains(QLatin1String("DONE failures 0")));
    EXPECT_EQ(program.exitCode(), 0);
    double gapMs = -1;
    for (const QString& line : output.split('\n')) {
        if (line.startsWith(QLatin1String("FIGURE large_frame_longest_gap_ms "))) {
            gapMs = line.section(' ', 2, 2).toDouble();
        }
    }
    EXPECT_GE(gapMs, 0) << "no figure";
    if (paced) {
        // Generous for a loaded machine (0.03 to 0.09 s measured), well
        // below the 0.45 to 0.72 s of one texture made on the GUI thread.
        EXPECT_LT(gapMs, 250);
    }
    EXPECT_FALSE(QImage(shots + QStringLiteral("/previewer-large-frame.png")).isNull());
}

}  // namespace
