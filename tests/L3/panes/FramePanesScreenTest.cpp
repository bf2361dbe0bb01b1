// The frames, instances, thumbnail and preview panes of the main window in
// a real window on an X server of the test's own, against the simulated
// farm; the screenshots stay in the build folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

// Runs the panes program as a child process on a private X server and judges it from outside. The
// child gets the screenshot folder and the themes path; its standard output, exit status and saved
// pictures then decide the result. The colour count samples every second pixel of every second
// row, so it is a lower bound, and 0 for an area outside the image.
int colourCount(const QImage& image, const QRect& area) {
    QSet<QRgb> colours;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            // The mask drops alpha: 0xFF102030 and 0x80102030 count as one colour.
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return colours.size();
}

TEST(FramePanesOnScreen, AJobsFramesInstancesThumbnailsAndPreview) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString folder = vntest::screenshotFolder();
    const QStringList names = {"frame-panes.png", "instance-panes.png", "running-instances.png",
                               "thumbnail-panes.png"};
    for (const QString& name : names) {
        vntest::freshScreenshot(folder, name);
    }
    QProcess program;
    program.setProcessEnvironment(vntest::onscreenEnvironment(server));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_FRAME_PANES_PROGRAM),
                  {folder, vntest::qBuiltPath(VN_SHIPPED_THEMES)});
    // Also false when the program never started, so that ends in the same failure.
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(5000);
        FAIL() << "the program did not finish";
    }
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // The exit code checked below means something only after a normal exit.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << out.toStdString();
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            // Not fatal, so every failed check is reported.
            ADD_FAILURE() << line.toStdString();
        }
    }
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();
    for (const QString& name : names) {
        const QImage image(folder + QLatin1Char('/') + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // A picture of one flat colour would count 1.
        EXPECT_GE(colourCount(image, image.rect()), 40) << name.toStdString() << " looks blank";
    }
}

}  // namespace
