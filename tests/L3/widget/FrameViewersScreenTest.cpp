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
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_FRAME_VIEWERS_PROGRAM),
                  {shots, QString::fromStdString(work.path())});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not finish";
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    std::printf("%s", qPrintable(output));
    int checks = 0;
    for (const QString& line : output.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK "))) {
            ++checks;
            EXPECT_TRUE(line.section(' ', 2, 2) == QLatin1String("ok")) << line.toStdString();
        }
    }
    EXPECT_GE(checks, 20) << "the program stopped early";
    EXPECT_TRUE(output.contains(QLatin1String("DONE failures 0")));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    for (const char* name : {"thumbnail-grid.png", "previewer-frame-1.png", "frame-viewers.png"}) {
        EXPECT_FALSE(QImage(shots + QLatin1Char('/') + QLatin1String(name)).isNull()) << name;
    }
}

}  // namespace
