// What the window's menus show: the key of an entry that has one, and menus
// that start with their first entry.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>

#include "BuildPaths.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "plugin/PluginManager.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace {

using MenuTextsTest = WindowFarmTest;

QString menuShotPath(const QString& name) {
    const QString dir = vntest::screenshotFolder();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

/// Shows `menu` at the window's corner, lays it out and saves its picture.
void showAndSave(QMenu* menu, const QString& name) {
    menu->popup(QPoint(40, 40));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(menuShotPath(name))) << name.toStdString();
}

TEST_F(MenuTextsTest, LayoutMenuStartsWithItsFirstSection) {
    auto& w = window();
    w.init();
    w.show();
    QMenu* menu = w.form()->menuLayout;
    showAndSave(menu, QStringLiteral("menu-layout.png"));
    // Above the first section only the handle that tears the menu off
    // (the menu is made to be torn off): no blank entry, no collapsed one.
    QAction* first = menu->actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("Built-in Layouts"));
    EXPECT_TRUE(menu->isTearOffEnabled());
    QStyle* style = menu->style();
    const int top = style->pixelMetric(QStyle::PM_MenuVMargin, nullptr, menu) +
                    style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu) +
                    style->pixelMetric(QStyle::PM_MenuTearoffHeight, nullptr, menu);
    const QRect firstRect = menu->actionGeometry(first);
    EXPECT_LE(firstRect.top(), top) << "the first entry starts at " << firstRect.top();
    EXPECT_GT(firstRect.height(), 0) << "the first section is collapsed away";
    for (QAction* a : menu->actions()) {
        EXPECT_FALSE(a->text().trimmed().isEmpty()) << "an entry without text";
    }
    menu->hide();
}

TEST_F(MenuTextsTest, CopyIdsBindsNoKeyAndOnePressCopiesOnce) {
    // The built-in entries come before the window, as at start-up.
    auto manager = plugin::PluginManager::me();
    manager->addInternalPlugins();
    auto& w = window();
    w.init();
    w.show();
    QMenu menu;
    manager->refreshMenu(QStringLiteral("job"), &menu);
    QAction* copy = nullptr;
    QStringList texts;
    for (QAction* a : menu.actions()) {
        texts << a->text();
        if (a->text() == QStringLiteral("Copy IDs to clipboard")) {
            copy = a;
        }
    }
    ASSERT_NE(copy, nullptr) << texts.join(QLatin1Char('|')).toStdString() << " of "
                             << manager->pluginNames(QStringLiteral("menu"), QStringLiteral("job"))
                                    .join(QLatin1Char('|'))
                                    .toStdString();
    // The entry binds no key: the lists take Ctrl+C themselves.
    EXPECT_TRUE(copy->shortcut().isEmpty());
    showAndSave(&menu, QStringLiteral("menu-job-copy-ids.png"));
    menu.hide();

    // The list takes the key itself; the entry's own binding stays quiet.
    QSignalSpy fired(copy, &QAction::triggered);
    auto* jobs = qobject_cast<ui::widget::CustomModelViewDock*>(dock("MainCustomJobDock"));
    ASSERT_NE(jobs, nullptr);
    QTreeView* tree = jobs->treeView();
    tree->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(tree, &over);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(tree, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired.count(), 0);
    EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace
