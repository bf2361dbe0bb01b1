// The tree-level dialog, the external viewer dialogs and the shortcut
// recorder once in real windows on an X server of their own, driven with
// real clicks and keys; the screenshots stay in the build folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include "BuildPaths.h"
#include "OnscreenProgram.h"
#include "ScreenshotFolder.h"

namespace {

// Starts a separate program on a private X server and judges it by its exit code, its standard
// output and its screenshots. The output is read as lines: "CHECK ..." for a check made, "CHECK
// FAIL..." for a failed one, and "SHOT name path" for a saved picture. The pictures are then
// loaded and tested for being more than a blank area.
TEST(CustomisationDialogsOnScreen, TreeLevelsViewersAndShortcutRecorderInRealWindows) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        VN_SCREEN_MISSING() << "xdotool is not installed";
    }
    vntest::XvfbServer server(1024, 768);
    if (!server.ok()) {
        VN_SCREEN_MISSING() << server.reason().toStdString();
    }
    const QString dir = vntest::screenshotFolder();
    const QStringList names{"tree-levels-presets",    "tree-levels",
                            "tree-levels-applied",    "external-viewers",
                            "external-viewers-table", "shortcut-recorder"};
    for (const QString& name : names) {
        vntest::freshScreenshot(dir, name + ".png");
    }
    QProcess program;
    program.setProcessEnvironment(vntest::onscreenEnvironment(server));
    // Error output goes straight to the test's own, so only standard output is captured and parsed
    // below.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(vntest::qBuiltPath(VN_CUSTOMISATION_DIALOGS_PROGRAM), {dir});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not finish";
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();

    QMap<QString, QString> shots;
    int checks = 0;
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QLatin1String("CHECK "))) {
            ++checks;
        }
        if (line.startsWith(QLatin1String("CHECK FAIL"))) {
            ADD_FAILURE() << line.toStdString();
        }
        if (line.startsWith(QLatin1String("SHOT "))) {
            // mid(5) drops "SHOT ", leaving the name and the path. A path containing a blank would
            // give more than two parts, and the missing name would then fail the comparison of
            // keys.
            const QStringList p = line.mid(5).split(QLatin1Char(' '));
            if (p.size() == 2) {
                shots[p[0]] = p[1];
            }
        }
    }
    // A program that exits cleanly without having checked much must not pass.
    EXPECT_GE(checks, 20) << out.toStdString();
    QStringList sorted = names;
    sorted.sort();
    // QMap returns its keys sorted, hence the sorted copy of the names.
    ASSERT_EQ(shots.keys(), sorted) << out.toStdString();
    for (const QString& name : names) {
        QImage image(shots.value(name));
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                // Samples every fourth pixel in both directions and masks out the alpha byte, so
                // only distinct red, green and blue values count.
                colours.insert(image.pixel(x, y) & 0xFFFFFF);
            }
        }
        EXPECT_GE(colours.size(), 8) << name.toStdString() << " looks blank";
    }
}

}  // namespace
