// The built-in layouts on a 1920x1080 screen under the shipped themes: the
// lists fit their docks (nothing scrolls sideways), the docks' title bars
// hold whole buttons only, and a font change in Preferences reaches the
// dock titles and their tabs at once.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTreeView>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "WindowTestSupport.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "ui/ThemeManager.h"
#include "ui/widget/lists/CustomModelViewDock.h"
#include "ui/widget/lists/UnsizedColumns.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace {

// Where the text of a dock's title bar is inked: the pixels of the bar's
// left half (clear of its buttons, above its bottom border) far from the
// bar's own colour.
QRect titleInk(QDockWidget* dock) {
    const int bar = dock->widget()->geometry().top();
    const QImage image = dock->grab(QRect(0, 0, dock->width() / 2, bar)).toImage();
    const QRgb ground = image.pixel(image.width() - 2, 1);
    QRect ink;
    for (int y = 0; y < image.height() - 4; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAbs(qGray(image.pixel(x, y)) - qGray(ground)) > 60) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

class LayoutFitTest : public WindowFarmTest {
protected:
    void installShippedTheme(const QString& name) {
        QFile shipped(vntest::qBuiltPath(VN_SHIPPED_THEMES) + QLatin1Char('/') + name +
                      QStringLiteral(".qss"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << name.toStdString();
        writeTheme(name + QStringLiteral(".qss"), shipped.readAll());
    }

    // The window at full HD with both lists filled.
    void showAtFullHd() {
        auto& w = window();
        w.init();
        w.setGeometry(0, 0, 1920, 1080);
        w.show();
        ASSERT_TRUE(vntest::spinUntil(
            [&] {
                return w.mainJobDock()->treeView()->model()->rowCount() > 0 &&
                       w.mainWorkerDock()->treeView()->model()->rowCount() > 0;
            },
            30000));
    }

    static QString shotPath(const QString& name) {
        const QString dir = vntest::qBuiltPath(VN_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
};

TEST_F(LayoutFitTest, TheListsOfTheBuiltInLayoutsFitTheirDocksAtFullHd) {
    installShippedTheme(QStringLiteral("Blue"));
    showAtFullHd();
    auto& w = window();
    int fitted = 0;
    for (const QString& layout : {QStringLiteral("Artist"), QStringLiteral("Wrangler"),
                                  QStringLiteral("Admin"), QStringLiteral("Detailed")}) {
        w.applyLayout(QStringLiteral("Built-in"), layout);
        vntest::spinFor(100);
        int lists = 0;
        for (ui::widget::CustomModelViewDock* list : {w.mainJobDock(), w.mainWorkerDock()}) {
            QTreeView* view = list->treeView();
            if (!view->isVisible()) {
                continue;
            }
            ++lists;
            const std::string where =
                (layout + QLatin1Char(' ') + list->objectName()).toStdString();
            // The room each shown title needs whole (its sort indicator's
            // room aside, but for the sorted column).
            const QHeaderView* header = view->header();
            QStyleOptionHeader option;
            option.initFrom(header);
            const int indicator =
                header->sizeHint().height() +
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
            int shown = 0;
            int sum = 0;
            int titles = view->columnWidth(0);
            for (int column = 0; column < header->count(); ++column) {
                if (view->isColumnHidden(column)) {
                    continue;
                }
                ++shown;
                sum += view->columnWidth(column);
                const int least =
                    qMax(header->sectionSizeHint(column) -
                             (column == header->sortIndicatorSection() ? 0 : indicator),
                         header->minimumSectionSize());
                if (column > 0) {
                    titles += least;
                    // No title is cut.
                    EXPECT_GE(view->columnWidth(column), least) << where << " " << column;
                }
            }
            EXPECT_GT(shown, 8) << where;
            if (titles <= view->viewport()->width()) {
                EXPECT_LE(sum, view->viewport()->width()) << where;
                EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << where;
            } else {
                // Not even the titles fit: the columns are no wider than
                // their titles need.
                EXPECT_EQ(sum, titles) << where;
            }
            fitted += titles <= view->viewport()->width() ? 1 : 0;
        }
        EXPECT_GT(lists, 0) << layout.toStdString();
        EXPECT_TRUE(w.grab().save(
            shotPath(QStringLiteral("window-layout-fit-%1.png").arg(layout.toLower()))));
    }
    // The job list of the Artist layout holds its titles at full HD.
    EXPECT_GT(fitted, 0);
    // A column the user sizes keeps its width when the dock changes.
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    QTreeView* jobs = w.mainJobDock()->treeView();
    jobs->header()->resizeSection(3, 420);
    w.resizeDocks({w.mainJobDock()}, {w.mainJobDock()->width() + 150}, Qt::Horizontal);
    vntest::spinFor(100);
    EXPECT_EQ(jobs->columnWidth(3), 420);
    const ui::widget::UnsizedColumns* sharing = ui::widget::UnsizedColumns::of(jobs);
    ASSERT_NE(sharing, nullptr);
    EXPECT_FALSE(sharing->sharing());
}

TEST_F(LayoutFitTest, DockTitleBarsHoldWholeButtonsUnderEveryShippedTheme) {
    for (const QString& theme :
         {QStringLiteral("Blue"), QStringLiteral("Dark"), QStringLiteral("Light")}) {
        installShippedTheme(theme);
    }
    showAtFullHd();
    auto& w = window();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Admin"));
    for (const QString& theme :
         {QStringLiteral("Blue"), QStringLiteral("Dark"), QStringLiteral("Light")}) {
        ui::ThemeManager::applyTheme(theme);
        vntest::spinFor(50);
        int buttons = 0;
        for (QDockWidget* dock : w.findChildren<QDockWidget*>()) {
            if (!dock->isVisible()) {
                continue;
            }
            for (const char* name : {"qt_dockwidget_floatbutton", "qt_dockwidget_closebutton"}) {
                auto* button = dock->findChild<QAbstractButton*>(QLatin1String(name),
                                                                 Qt::FindDirectChildrenOnly);
                if (button == nullptr || !button->isVisible()) {
                    continue;
                }
                ++buttons;
                const std::string where =
                    (theme + QLatin1Char(' ') + dock->objectName() + QLatin1Char(' '))
                        .toStdString() +
                    name;
                // A button with its picture, as tall as it is wide: no
                // strip of a button without one.
                EXPECT_FALSE(button->icon().isNull()) << where;
                EXPECT_GE(button->height(), 10) << where;
                EXPECT_GE(button->width(), 10) << where;
                EXPECT_LE(qAbs(button->width() - button->height()), 4) << where;
            }
        }
        EXPECT_GE(buttons, 4) << theme.toStdString();
    }
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("window-admin-title-buttons.png"))));
}

TEST_F(LayoutFitTest, AFontChangeReachesTheDockTitlesAndTheirTabsAtOnce) {
    installShippedTheme(QStringLiteral("Blue"));
    showAtFullHd();
    auto& w = window();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    vntest::spinFor(100);
    QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isVisible());
    const int titleBefore = properties->widget()->y();
    const QRect inkBefore = titleInk(properties);
    EXPECT_GT(inkBefore.height(), 4);
    // Big enough a step that the title's letters show it.
    const QFont applicationFont = QApplication::font();
    const int points = applicationFont.pointSize() + 12;
    auto size = config::ConfigManager::config(config::constants::configUIFontSize);
    size->initDisplay();
    size->setValue(points);
    size->endConfiguration();
    // As Preferences do when they close on a changed font size.
    ui::ThemeManager::applyTheme();
    vntest::spinFor(100);
    ASSERT_EQ(QApplication::font().pointSize(), points);
    int docks = 0;
    for (QDockWidget* d : w.findChildren<QDockWidget*>()) {
        if (d->isVisible()) {
            ++docks;
            EXPECT_EQ(d->font().pointSize(), points) << d->objectName().toStdString();
        }
    }
    EXPECT_GT(docks, 2);
    // The title bar grew, and its text with it.
    EXPECT_GT(properties->widget()->y(), titleBefore);
    const QRect inkAfter = titleInk(properties);
    EXPECT_GE(inkAfter.height(), inkBefore.height() + 6);
    // In the dock's own font: the title is as wide as that font writes it
    // (the font the dock copied when it was made writes it some 6% wider).
    const int advance =
        QFontMetrics(properties->font()).horizontalAdvance(properties->windowTitle().trimmed());
    EXPECT_NEAR(inkAfter.width(), advance, qMax(4, advance / 25)) << "ink " << inkAfter.width();
    int tabBars = 0;
    for (QTabBar* tabs : w.findChildren<QTabBar*>()) {
        if (tabs->isVisible() && tabs->parentWidget() == &w) {
            ++tabBars;
            EXPECT_EQ(tabs->font().pointSize(), points);
            for (int i = 0; i < tabs->count(); ++i) {
                EXPECT_GE(tabs->tabRect(i).width(),
                          tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                    << tabs->tabText(i).toStdString();
            }
        }
    }
    EXPECT_GT(tabBars, 0);
    EXPECT_EQ(w.mainJobDock()->treeView()->font().pointSize(), points);
    // The log panes keep their fixed-width font, at the new size.
    EXPECT_TRUE(QFontInfo(w.form()->stdoutBookmarkText->font()).fixedPitch());
    EXPECT_EQ(w.form()->stdoutBookmarkText->font().family(),
              config::InternalConfigManager::fixedFont().family());
    EXPECT_EQ(w.form()->stdoutBookmarkText->font().pointSize(), points);
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("window-font-change-dock-titles.png"))));
    // The tests after this one start from the font they know.
    QApplication::setFont(applicationFont);
}

}  // namespace
