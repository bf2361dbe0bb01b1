/*
 * Starts the built dialog program as a separate process on an X server of its own and judges the
 * picture taken of the screen. The program gets the picture's path and prints the dialog's
 * position and size on its standard output. The test reads these four numbers, takes that
 * rectangle of the picture and counts its pixels.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include "BuildPaths.h"
#include "ScreenNeeds.h"
#include "XvfbServer.h"

namespace {

// The dialog once in a real window on an X server of its own, grabbed from
// the screen as the user would see it.
TEST(FatalErrorDialogOnScreen, ShowsAPaintedDialogInARealWindow) {
    vntest::XvfbServer server(1280, 1024);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("fatal-error-dialog.png"));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/runtime")));
    // The XDG rules ask for a runtime folder that its owner alone can use.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The inherited environment is kept, but the settings, cache and data folders point into the
    // temporary directory, so the run does not depend on the user's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XAUTHORITY"), home + QStringLiteral("/.Xauthority"));
    QProcess program;
    program.setProcessEnvironment(env);
    // Errors go to the test's own error output, which leaves standard output to the four numbers.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_ONSCREEN_PROGRAM),
                  {png, dir.filePath(QStringLiteral("vornUI.log"))});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not finish";
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0);

    // simplified() turns runs of spaces and line ends into single blanks, so the split yields no
    // empty parts between the numbers.
    const QStringList frame =
        QString::fromLatin1(program.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    ASSERT_EQ(frame.size(), 4);
    const QRect rect(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());

    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1280, 1024));
    // A window may reach past the screen edge; the cut keeps pixel() inside the picture.
    const QRect onScreen = rect.intersected(image.rect());
    ASSERT_GT(onScreen.width(), 300) << "the dialog is not on the screen";
    ASSERT_GT(onScreen.height(), 150) << "the dialog is not on the screen";

    // Painted: a background, text, frames and buttons give many colours,
    // and most of the dialog is not the empty screen's black.
    QSet<QRgb> colours;
    qint64 black = 0;
    qint64 arrow = 0;  // the drag zone's blue arrow
    for (int y = onScreen.top(); y <= onScreen.bottom(); ++y) {
        for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
            // The mask drops the alpha byte, so that black compares as 0.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            colours.insert(p);
            black += p == 0;
            arrow += p == 0x2878D7;
        }
    }
    const qint64 area = qint64(onScreen.width()) * onScreen.height();
    EXPECT_GE(colours.size(), 16) << "the dialog looks blank";
    // Less than a quarter may be black: of 600 by 400 pixels, fewer than 60000.
    EXPECT_LT(black * 4, area) << "the dialog looks unpainted";
    EXPECT_GT(arrow, 500) << "the log's drag picture is missing";
}

}  // namespace
