// The notice the main window shows at start when a settings file did not
// read whole: what was kept where, without blocking the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "ui/dialog/SettingsFileDamageNotice.h"

namespace {

TEST(SettingsFileDamageNotice, TellsWhatWasKeptWhereWithoutBlocking) {
    EXPECT_EQ(ui::dialog::showSettingsFileDamage(nullptr, {}), nullptr);

    QWidget window;
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    config::SettingsFileDamage damage;
    damage.fileName = QStringLiteral("/home/ann/.config/Corvane/vornui.json");
    damage.keptAs = damage.fileName + QStringLiteral(".damaged-20261218-025424");
    damage.valuesKept = 41;

    // Returns at once: the window goes on while the box is up.
    QPointer<QMessageBox> box = ui::dialog::showSettingsFileDamage(&window, {damage});
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Settings file damaged"));
    EXPECT_EQ(box->text(), damage.message());
    EXPECT_TRUE(box->text().contains(damage.fileName));
    EXPECT_TRUE(box->text().contains(damage.keptAs));
    EXPECT_TRUE(box->text().contains(QStringLiteral("41 settings")));
#ifdef VN_SCREENSHOT_DIR
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/settings-file-damaged.png")));
#endif
    box->button(QMessageBox::Ok)->click();
    for (int i = 0; i < 500 && !box.isNull(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_TRUE(box.isNull());  // deleted when closed
}

}  // namespace
