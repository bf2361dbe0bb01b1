// The submission form in a real window on an X server of its own, against
// a simulated farm; the screenshot stays in the build folder.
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

// Starts a private X server, runs the form program in it as a child process and judges the run
// from two sides. The program reports on standard output, with CHECK lines for its own tests and a
// FRAME line for where the form stood. That rectangle then picks the part of the screenshot whose
// pixels are examined.
TEST(SubmissionFormOnScreen, PagesSearchCommandLineDefaultsMenuAndSubmission) {
    vntest::XvfbServer server(1280, 1024);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString png =
        vntest::freshScreenshot(vntest::screenshotFolder(), QStringLiteral("submission-form.png"));
    const QProcessEnvironment env = vntest::onscreenEnvironment(server);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_SUBMISSION_FORM_PROGRAM),
                  {png, vntest::qBuiltPath(VN_PYTHON_DIR), vntest::qBuiltPath(VN_SHIPPED_PLUGINS)});
    ASSERT_TRUE(program.waitForFinished(90000)) << "the program did not finish";
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QStringList frame;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK "))) {
            // The second word of a CHECK line is its verdict. A failed one is recorded without
            // ending the loop, so one run reports them all.
            EXPECT_TRUE(line.section(' ', 1, 1) == QLatin1String("ok")) << line.toStdString();
        }
        if (line.startsWith(QLatin1String("FRAME "))) {
            frame = line.mid(6).simplified().split(QLatin1Char(' '));
        }
    }
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();
    ASSERT_EQ(frame.size(), 4) << out.toStdString();
    const QRect rect(frame[0].toInt(), frame[1].toInt(), frame[2].toInt(), frame[3].toInt());
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The form may reach past the screen edge. Clipping to the image keeps the pixel() calls below
    // in range.
    const QRect onScreen = rect.intersected(image.rect());
    ASSERT_GT(onScreen.width(), 600) << "the form is not on the screen";
    ASSERT_GT(onScreen.height(), 400) << "the form is not on the screen";
    QSet<QRgb> colours;
    qint64 black = 0;
    for (int y = onScreen.top(); y <= onScreen.bottom(); ++y) {
        for (int x = onScreen.left(); x <= onScreen.right(); ++x) {
            // The mask drops the alpha byte, so pixels are compared by red, green and blue alone.
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            colours.insert(p);
            black += p == 0;
        }
    }
    EXPECT_GE(colours.size(), 16) << "the form looks blank";
    // Black has to stay under a quarter of the area: for 800 by 600, or 480000 pixels, 119999
    // black ones pass and 120000 fail. Multiplying instead of dividing avoids rounding.
    EXPECT_LT(black * 4, qint64(onScreen.width()) * onScreen.height())
        << "the form looks unpainted";
}

}  // namespace
