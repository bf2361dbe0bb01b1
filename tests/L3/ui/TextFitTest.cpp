// Texts of the window that must be read whole: the titles of tabbed docks,
// the player's zoom buttons and rate box, keys beside their values.

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "ui/widget/panels/PropertiesWidget.h"
#include "ui/widget/panels/PropertySection.h"
#include "ui/widget/viewers/PreviewWidget.h"

namespace {

using TextFitTest = WindowFarmTest;

// The folder is created here because saving a pixmap does not create missing directories: without
// mkpath the save would return false and fail the calling test's last check. Calling it again for
// an existing folder does no harm, so every test can use it in any order.
QString fitShotPath(const QString& name) {
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

TEST_F(TextFitTest, TabbedDocksShowTheirWholeTitles) {
    auto& w = window();
    w.init();
    w.setGeometry(0, 0, 1920, 1080);
    w.show();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    // Tab bars get their final geometry from posted layout events, so these must run before any
    // width is read.
    QCoreApplication::processEvents();
    int tabsSeen = 0;
    // A main window holds the bars of its tabbed docks as direct children. The parent check
    // therefore leaves out tab bars that sit deeper inside a panel, and hidden bars have no shown
    // titles to measure.
    for (QTabBar* tabs : w.findChildren<QTabBar*>()) {
        if (!tabs->isVisible() || tabs->parentWidget() != &w) {
            continue;
        }
        // With eliding on, Qt may shorten what it paints while tabText still returns the full
        // title, so both the mode and the width are checked.
        EXPECT_EQ(tabs->elideMode(), Qt::ElideNone);
        for (int i = 0; i < tabs->count(); ++i) {
            ++tabsSeen;
            const QString title = tabs->tabText(i);
            EXPECT_GE(tabs->tabRect(i).width(), tabs->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
        }
    }
    // Without this count the test would pass with nothing measured if the layout stacked no docks.
    EXPECT_GT(tabsSeen, 0) << "the layout tabs no docks";
    EXPECT_TRUE(w.grab().save(fitShotPath(QStringLiteral("window-artist-dock-tabs.png"))));
}

TEST_F(TextFitTest, PlayerButtonsAndRateBoxHoldTheirTexts) {
    auto& w = window();
    w.init();
    w.setGeometry(0, 0, 1600, 1000);
    w.show();
    // The player as the Preview dock holds it once a job has frames.
    QDockWidget* preview = dock(QStringLiteral("previewDock"));
    ASSERT_NE(preview, nullptr);
    // A floating dock takes the small size asked for below, whereas a docked one would get its
    // size from the main window's layout.
    preview->setFloating(true);
    preview->resize(420, 300);
    preview->show();
    // The dock's content widget becomes the parent and deletes the player. That widget must
    // already have a layout, since the next line uses it unchecked.
    auto* player = new ui::widget::PreviewWidget(preview->widget());
    preview->widget()->layout()->addWidget(player);
    player->show();
    QCoreApplication::processEvents();
    // The children are found by object name, so renaming one in the widget fails the assertion
    // here. The size hint covers the text plus the style's margins; the second comparison rejects
    // a button squeezed narrower than it is tall.
    for (const char* name : {"oneToOneZoomButton", "fitZoomButton"}) {
        auto* button = player->findChild<QToolButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
        EXPECT_GE(button->width(), button->height()) << name;
    }
    auto* rate = player->findChild<QDoubleSpinBox*>(QStringLiteral("fpsSpin"));
    ASSERT_NE(rate, nullptr);
    EXPECT_GE(rate->width(), rate->sizeHint().width());
    EXPECT_TRUE(preview->grab().save(fitShotPath(QStringLiteral("preview-controls.png"))));
}

TEST_F(TextFitTest, KeysStandApartFromTheirValues) {
    ui::widget::PropertiesWidget properties;
    properties.resize(420, 200);
    properties.show();
    properties.setData({{QStringLiteral("Supervisor"),
                         {{QStringLiteral("Vorn! Version"), QStringLiteral("7.5-0"), {}},
                          {QStringLiteral("host.processor_speed"), QStringLiteral("2500"), {}}}}});
    QCoreApplication::processEvents();
    QTableWidget* table = properties.table();
    // Cells without an item give null and some rows may carry no key text; neither has anything to
    // measure.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* key = table->item(row, 0);
        if (key == nullptr || key->text().isEmpty()) {
            continue;
        }
        // Measured with the item's own font, which can differ from the table's. A key 100 pixels
        // wide needs a column of at least 112, the extra 12 being the gap before the value.
        const int needed = QFontMetrics(key->font()).horizontalAdvance(key->text());
        EXPECT_GE(table->columnWidth(0), needed + 12) << key->text().toStdString();
    }
    EXPECT_TRUE(properties.grab().save(fitShotPath(QStringLiteral("properties-keys-values.png"))));
}

}  // namespace
