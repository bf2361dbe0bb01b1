// The selected job's log pane with its bookmarks and the Job Internals tabs
// once in a real window on an X server of their own; the screenshots stay
// in the build folder.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QSet>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

// Runs a separate program on a virtual X server of its own and judges it from outside: by how it
// exits, by the "CHECK FAIL" lines it prints and by the six pictures expected in the screenshot
// folder. The pictures are read only after the program has ended. The colour count that tells a
// drawn picture from a blank one drops alpha and samples every second pixel both ways, so
// 1600x1000 means 400000 lookups and a one-pixel detail can be missed.
int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return colours.size();
}

TEST(SelectionPanesOnScreen, LogBookmarksAndJobInternalsInARealWindow) {
    vntest::XvfbServer server(1600, 1000);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString dir = vntest::screenshotFolder();
    QStringList pictures{"selection-window.png",        "selection-stdout-bookmarks.png",
                         "job-internals-package.png",   "job-internals-details.png",
                         "job-internals-callbacks.png", "job-internals-history.png"};
    for (const QString& name : pictures) {
        vntest::freshScreenshot(dir, name);
    }
    QProcess program;
    program.setProcessEnvironment(vntest::onscreenEnvironment(server));
    // The program's stderr goes straight to the test's own, so the output read below is stdout
    // only.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_SELECTION_PANES_PROGRAM),
                  {vntest::qBuiltPath(VN_PYTHON_DIR),
                   vntest::qBuiltPath(VN_SHIPPED_THEMES "/Dark.qss"), dir});
    ASSERT_TRUE(program.waitForStarted(10000));
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(5000);
        FAIL() << "the program did not finish";
    }
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // An exit code means something only after a normal exit, so a crash stops here; a non-zero
    // code does not, and the failed checks are still listed.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            ADD_FAILURE() << line.toStdString();
        }
    }
    for (const QString& name : pictures) {
        QImage image(dir + QLatin1Char('/') + name);
        // A missing file also loads as a null image.
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 200) << name.toStdString();
        EXPECT_GE(colourCount(image), 8) << name.toStdString() << " looks blank";
    }
}

}  // namespace
