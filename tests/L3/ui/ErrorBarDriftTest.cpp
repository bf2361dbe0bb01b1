// The error bar comes and goes without moving the docks.

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"

namespace {

using ErrorBarDriftTest = WindowFarmTest;

TEST_F(ErrorBarDriftTest, JobPropertiesKeepsItsHeightAsTheBarComesAndGoes) {
    auto& w = window();
    w.init();
    w.setGeometry(0, 0, 1600, 1000);
    w.show();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Wrangler"));
    // Qt carries out posted layout requests here, so the height taken below is that of the applied
    // layout.
    QCoreApplication::processEvents();
    QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
    ASSERT_NE(properties, nullptr);
    // Both checks of each round compare with this one height, so a shift left over from an earlier
    // round still fails in the later ones.
    const int before = properties->height();
    for (int round = 0; round < 3; ++round) {
        w.setErrorBarMessage(QStringLiteral("Round %1").arg(round), QStringLiteral("details"));
        // Without this the height could be read before the docks are laid out again, and the check
        // would pass on a stale value.
        QCoreApplication::processEvents();
        EXPECT_EQ(properties->height(), before) << "with the bar, round " << round;
        w.clearErrorBarMessage();
        QCoreApplication::processEvents();
        EXPECT_EQ(properties->height(), before) << "without the bar, round " << round;
    }
    // The loop ends with the bar cleared, so it is set once more for the picture.
    w.setErrorBarMessage(QStringLiteral("Shown again"), QStringLiteral("details"));
    QCoreApplication::processEvents();
    const QString dir = vntest::screenshotFolder();
    // QPixmap::save creates no folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/window-error-bar-no-drift.png")));
}

}  // namespace
