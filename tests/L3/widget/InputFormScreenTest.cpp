// One form with an input of every kind, once in a real window on an X
// server of its own; the screenshot stays in the build folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

// Starts the form program on its own X server and judges the PNG it saves. The program prints
// where its window lies, and the pixels inside that rectangle are counted to tell a painted form
// from a blank or black one.
TEST(InputFormOnScreen, ShowsEveryKindInARealWindow) {
    vntest::XvfbServer server(1280, 1024);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("input-form.png"));
    const QProcessEnvironment env = vntest::onscreenEnvironment(server);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_INPUT_FORM_PROGRAM), {png});
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not finish";
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0);

    QStringList frame;
    for (const QString& line : QString::fromUtf8(program.readAllStandardOutput()).split('\n')) {
        // The four numbers are x, y, width and height; if several such lines are printed, the last
        // one counts.
        if (line.startsWith(QLatin1String("FRAME "))) {
            frame = line.mid(6).simplified().split(QLatin1Char(' '));
        }
    }
    ASSERT_EQ(frame.size(), 4);
    const QRect rect(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Clipped to the image, so that the pixel loops never read outside it when the window hangs
    // over the screen's edge.
    const QRect onScreen = rect.intersected(image.rect());
    ASSERT_GT(onScreen.width(), 500) << "the form is not on the screen";
    ASSERT_GT(onScreen.height(), 700) << "the form is not on the screen";
    QSet<QRgb> colours;
    qint64 black = 0;
    qint64 red = 0;  // the note beside the field whose default was out of range
    for (int y = onScreen.top(); y <= onScreen.bottom(); ++y) {
        for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
            // Drops the alpha byte, so that black compares equal to 0.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            colours.insert(p);
            black += p == 0;
            red += qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110;
        }
    }
    const qint64 area = qint64(onScreen.width()) * onScreen.height();
    EXPECT_GE(colours.size(), 16) << "the form looks blank";
    // Fails once a quarter of the area is pure black: 250000 of 1000000 pixels is already too
    // many.
    EXPECT_LT(black * 4, area) << "the form looks unpainted";
    EXPECT_GT(red, 30) << "the report of the refused value is not shown";
}

}  // namespace
