// The built-in layouts on a 1920x1080 screen under the shipped themes: the
// lists fit their docks (nothing scrolls sideways) with the jobs' names
// readable and nothing cut but elided texts with their whole text in a tool
// tip, the docks' title bars hold whole buttons only, and a font change in
// Preferences reaches the dock titles, their tabs and the lists' columns at
// once.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <cmath>

#include "BuildPaths.h"
#include "EventLoopHelpers.h"
#include "ScreenshotFolder.h"
#include "WindowTestSupport.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "model/SpacedItemDelegate.h"
#include "ui/LayoutManager.h"
#include "ui/PlainText.h"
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

// The pixels of a button's face inked far from its own colour (the colour
// by its left edge, halfway down): its arrow or text.
int arrowInk(QWidget* button) {
    const QImage image = button->grab().toImage();
    if (image.isNull() || image.width() < 3) {
        return 0;
    }
    const QRgb ground = image.pixel(1, image.height() / 2);
    int ink = 0;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            ink += qAbs(qGray(image.pixel(x, y)) - qGray(ground)) > 60 ? 1 : 0;
        }
    }
    return ink;
}

// The tool tip a pause of the pointer at `at` of the widget shows (empty:
// none). A tip showing beforehand takes the new text at once, and keeps its
// own where the widget hides it or shows none.
QString tipAt(QWidget* widget, const QPoint& at) {
    const QString before = QStringLiteral("(no tip)");
    QToolTip::showText(widget->mapToGlobal(at), before, widget);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    return text == before ? QString() : text;
}

// The style option a list draws its cell with (as QAbstractItemView's own).
QStyleOptionViewItem cellOption(const QTreeView* view, const QModelIndex& cell) {
    QStyleOptionViewItem item;
    item.initFrom(view);
    item.font = view->font();
    item.fontMetrics = view->fontMetrics();
    item.locale = view->locale();
    item.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    item.widget = view;
    item.rect = view->visualRect(cell);
    return item;
}

// What the panes' tabs need whole (Job Properties, Job Internals, ...):
// the widest tab bar of the window's right of the lists.
int paneTabsWidth(QWidget& window, const QDockWidget* lists) {
    int widest = 0;
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        if (tabs->isVisible() && tabs->parentWidget() == &window &&
            tabs->geometry().left() > lists->geometry().right()) {
            widest = qMax(widest, tabs->sizeHint().width());
        }
    }
    return widest;
}

// A built-in layout's split: 60 % for the lists, less where the panes'
// tabs would not show whole beside them, never less than half.
bool showsLayoutSplit(QWidget& window, const QDockWidget* lists, const QDockWidget* panes) {
    const int tabs = paneTabsWidth(window, lists);
    if (tabs <= 0) {
        return false;
    }
    const int both = lists->width() + panes->width();
    const double share = double(lists->width()) / double(both);
    if (0.6 * both <= both - tabs) {
        return qAbs(share - 0.6) < 0.01;
    }
    return share >= 0.5 - 0.01 && (panes->width() >= tabs || share < 0.51);
}

// A press and a release on the separator right of the lists' dock: the
// end of the user's drag of the split (the window moves the separator
// between the two).
void pressAndReleaseSplit(QWidget& window, QDockWidget* lists) {
    const QPoint separator(lists->geometry().right() + 2, lists->geometry().center().y());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, separator, window.mapToGlobal(separator), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }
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

    // The font size set as Preferences set it when they close on a changed
    // one: the setting, then the theme's sheet applied again.
    static void setFontSize(int points) {
        auto size = config::ConfigManager::config(config::constants::configUIFontSize);
        size->initDisplay();
        size->setValue(points);
        size->endConfiguration();
        ui::ThemeManager::applyTheme();
    }

    static QString shotPath(const QString& name) {
        const QString dir = vntest::screenshotFolder();
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }
};

TEST_F(LayoutFitTest, TheListsOfTheBuiltInLayoutsFitTheirDocksAtFullHd) {
    installShippedTheme(QStringLiteral("Blue"));
    showAtFullHd();
    auto& w = window();
    // The tips show at once, not faded in.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    const struct {
        QString layout;
        bool jobs;     // the job list is in the layout
        bool workers;  // the worker list is in the layout (a tab behind the jobs' in Wrangler)
    } layouts[] = {
        {QStringLiteral("Artist"), true, false},
        {QStringLiteral("Wrangler"), true, true},
        {QStringLiteral("Admin"), false, true},
        {QStringLiteral("Detailed"), true, true},
    };
    for (const auto& l : layouts) {
        w.applyLayout(QStringLiteral("Built-in"), l.layout);
        vntest::spinFor(100);
        for (ui::widget::CustomModelViewDock* list : {w.mainJobDock(), w.mainWorkerDock()}) {
            QTreeView* view = list->treeView();
            const bool jobs = list == w.mainJobDock();
            EXPECT_EQ(view->isVisible(), jobs ? l.jobs : l.workers)
                << l.layout.toStdString() << (jobs ? " jobs" : " workers");
            if (!view->isVisible()) {
                continue;
            }
            const std::string where =
                (l.layout + QLatin1Char(' ') + list->objectName()).toStdString();
            const QHeaderView* header = view->header();
            const QAbstractItemModel* model = view->model();
            // The room a title needs whole by the header's own measure (its
            // sort indicator's room aside, but for the sorted column).
            QStyleOptionHeader option;
            option.initFrom(header);
            const int indicator =
                header->sizeHint().height() +
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
            int shown = 0;
            int sum = 0;
            int name = -1;
            bool whole = false;  // a whole title was hovered
            for (int column = 0; column < header->count(); ++column) {
                if (view->isColumnHidden(column)) {
                    continue;
                }
                ++shown;
                sum += view->columnWidth(column);
                const QString title = model->headerData(column, Qt::Horizontal).toString();
                name = title == QLatin1String("Name") ? column : name;
                const int hint = header->sectionSizeHint(column);
                const int least =
                    column == header->sortIndicatorSection() ? hint : hint - indicator;
                // A title cut by its column is elided, whole in its tool
                // tip; one with all the room it could want has none.
                const QPoint at(
                    header->sectionViewportPosition(column) + view->columnWidth(column) / 2,
                    header->height() / 2);
                if (view->columnWidth(column) < least) {
                    EXPECT_EQ(tipAt(header->viewport(), at), title) << where << " " << column;
                } else if (view->columnWidth(column) >= hint && !whole) {
                    whole = true;
                    EXPECT_EQ(tipAt(header->viewport(), at), QString()) << where << " " << column;
                }
                // A cut cell is elided, its whole text in its tool tip.
                const auto* delegate =
                    qobject_cast<const model::SpacedItemDelegate*>(view->itemDelegate());
                ASSERT_NE(delegate, nullptr) << where;
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QModelIndex cell = model->index(row, column);
                    const QStyleOptionViewItem item = cellOption(view, cell);
                    if (item.rect.isEmpty() || !delegate->textIsCut(item, cell, view)) {
                        continue;
                    }
                    EXPECT_EQ(tipAt(view->viewport(), item.rect.center()),
                              ui::asWritten(delegate->displayText(cell.data(), item.locale)))
                        << where << " " << column << " row " << row;
                    break;
                }
            }
            EXPECT_NE(header->textElideMode(), Qt::ElideNone) << where;
            EXPECT_NE(view->textElideMode(), Qt::ElideNone) << where;
            EXPECT_GT(shown, 8) << where;
            // The columns share the list's width: nothing scrolls sideways.
            EXPECT_LE(sum, view->viewport()->width()) << where;
            EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << where;
            if (!jobs) {
                continue;
            }
            // A job is found by its name: a typical one (some 24 letters)
            // shows whole.
            ASSERT_GT(name, 0) << where;
            const auto* delegate =
                qobject_cast<const model::SpacedItemDelegate*>(view->itemDelegate());
            int typical = 0;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex cell = model->index(row, name);
                const QString text = cell.data().toString();
                if (text.size() > 24) {
                    continue;
                }
                typical += text.size() >= 23 ? 1 : 0;
                EXPECT_FALSE(delegate->textIsCut(cellOption(view, cell), cell, view))
                    << where << " " << text.toStdString();
            }
            EXPECT_GT(typical, 0) << where;
        }
        EXPECT_TRUE(w.grab().save(
            shotPath(QStringLiteral("window-layout-fit-%1.png").arg(l.layout.toLower()))));
    }
    QToolTip::hideText();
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

// Qt hands a resized window's width to its two dock areas as if they
// wanted the same size (the window has no central widget): without the
// window keeping the split, the lists' larger share drifted to halves as
// the window grew, and their columns were cut again.
TEST_F(LayoutFitTest, TheListsKeepTheirShareOfTheWidthAsTheWindowIsResized) {
    showAtFullHd();
    auto& w = window();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    QDockWidget* jobs = w.mainJobDock();
    QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
    ASSERT_NE(properties, nullptr);
    const auto both = [&] { return jobs->width() + properties->width(); };
    const auto share = [&] { return double(jobs->width()) / double(both()); };
    const auto paneTabs = [&] { return paneTabsWidth(w, jobs); };
    const auto layoutSplit = [&] { return showsLayoutSplit(w, jobs, properties); };
    EXPECT_TRUE(vntest::spinUntil(layoutSplit, 5000)) << share();
    bool narrowed = false;
    for (const int width : {2400, 1360, 1920}) {
        w.resize(width, 1080);
        EXPECT_TRUE(vntest::spinUntil([&] { return w.width() == width && layoutSplit(); }, 5000))
            << width << " " << share() << " tabs " << paneTabs();
        narrowed = narrowed || share() < 0.59;
    }
    // The narrow window gave the panes' tabs their room; the full-HD one
    // the lists their 60 %.
    EXPECT_TRUE(narrowed);
    EXPECT_NEAR(share(), 0.6, 0.01);
    // The user drags the separator (the window moves it between the press
    // and the release): that split is the one kept from then on, whatever
    // the tabs.
    const int now = both();
    w.resizeDocks({jobs, properties}, {now * 7 / 10, now - now * 7 / 10}, Qt::Horizontal);
    ASSERT_TRUE(vntest::spinUntil([&] { return qAbs(share() - 0.7) < 0.01; }, 5000)) << share();
    pressAndReleaseSplit(w, jobs);
    for (const int width : {2400, 1360}) {
        w.resize(width, 1080);
        EXPECT_TRUE(vntest::spinUntil(
            [&] { return w.width() == width && qAbs(share() - 0.7) < 0.01; }, 5000))
            << width << " " << share();
    }
    // A built-in layout applied again gives the lists their share back.
    w.resize(1920, 1080);
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Wrangler"));
    EXPECT_TRUE(vntest::spinUntil(layoutSplit, 5000)) << share();
    EXPECT_GT(share(), 0.52);
}

// A user's layout gives back the split it was saved with, in this window
// and in the next one. Measured after the layout's state was restored, the
// split was the one the toolkit made of the saved widths beside the
// current arrangement: tens of pixels off each time it was applied.
TEST_F(LayoutFitTest, AUserLayoutGivesBackItsSplitAndSoDoesTheNextWindow) {
    const auto listsWidth = [&] { return window().mainJobDock()->width(); };
    const auto panesWidth = [&] {
        QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
        return properties != nullptr ? properties->width() : 0;
    };
    // The layout is the user's own: later cases find none.
    const auto forget = qScopeGuard([] {
        for (const QString& end : {QStringLiteral(".geo"), QStringLiteral(".sta")}) {
            QFile::remove(ui::LayoutManager::userLayoutFolder() + QStringLiteral("/Wide") + end);
        }
        ui::LayoutManager::updateUserLayouts();
    });
    int saved = 0;
    double savedShare = 0.0;
    {
        showAtFullHd();
        auto& w = window();
        w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
        QDockWidget* jobs = w.mainJobDock();
        QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(vntest::spinUntil([&] { return panesWidth() > 0; }, 5000));
        // The user drags the separator to about two thirds, a share no
        // built-in layout has.
        const int both = listsWidth() + panesWidth();
        w.resizeDocks({jobs, properties}, {both * 2 / 3, both - both * 2 / 3}, Qt::Horizontal);
        ASSERT_TRUE(vntest::spinUntil([&] { return qAbs(listsWidth() - both * 2 / 3) <= 1; }, 5000))
            << listsWidth();
        pressAndReleaseSplit(w, jobs);
        saved = listsWidth();
        savedShare = double(saved) / double(saved + panesWidth());
        ASSERT_TRUE(ui::LayoutManager::saveCurrentLayout(&w, QStringLiteral("Wide")).isEmpty());
        // The share follows the state and the five headers, where a reader
        // that knows only those passes it over; a blob without it (an older
        // program's) gives none.
        QList<QByteArray> arrays;
        QDataStream in(ui::LayoutManager::layoutData(QStringLiteral("User"), "Wide").at(1));
        in >> arrays;
        ASSERT_EQ(arrays.size(), 7);
        EXPECT_NEAR(arrays.at(6).toDouble(), savedShare, 0.001);
        QByteArray older;
        QDataStream out(&older, QIODevice::WriteOnly);
        out << arrays.mid(0, 6);
        EXPECT_EQ(w.restoreLayout(older), -1.0);
        // Another arrangement, then the user's layout again.
        for (const QString& other : {QStringLiteral("Wrangler"), QStringLiteral("Artist")}) {
            w.applyLayout(QStringLiteral("Built-in"), other);
            ASSERT_TRUE(vntest::spinUntil([&] { return qAbs(listsWidth() - saved) > 20; }, 5000))
                << other.toStdString() << " " << listsWidth();
            w.applyLayout(QStringLiteral("User"), QStringLiteral("Wide"));
            EXPECT_TRUE(vntest::spinUntil([&] { return qAbs(listsWidth() - saved) <= 2; }, 5000))
                << "after " << other.toStdString() << ": " << listsWidth() << " saved " << saved;
        }
    }
    // The next start (at the same size) reads the layout from its file.
    dropWindow();
    ui::LayoutManager::updateUserLayouts();
    showAtFullHd();
    auto& again = window();
    ASSERT_TRUE(ui::LayoutManager::layoutNames(QStringLiteral("User")).contains("Wide"));
    again.applyLayout(QStringLiteral("User"), QStringLiteral("Wide"));
    // The window may come back narrower (held to the test screen): the
    // lists keep their share of what the docks have.
    EXPECT_TRUE(vntest::spinUntil(
        [&] {
            const int both = listsWidth() + panesWidth();
            return qAbs(listsWidth() - int(std::lround(savedShare * both))) <= 2;
        },
        5000))
        << listsWidth() << " of " << listsWidth() + panesWidth() << " saved share " << savedShare;
    EXPECT_TRUE(again.grab().save(shotPath(QStringLiteral("window-user-layout-split.png"))));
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
    const ui::widget::UnsizedColumns* shared =
        ui::widget::UnsizedColumns::of(w.mainJobDock()->treeView());
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->sharing());
    const QVector<int> wantedBefore = shared->wanted();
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
    // The lists' columns fit the new font: the job list's first column holds
    // its title and ids, and the Frames and Instances columns their titles.
    QTreeView* jobs = w.mainJobDock()->treeView();
    EXPECT_GE(jobs->columnWidth(0), jobs->header()->sectionSizeHint(0));
    EXPECT_GE(jobs->columnWidth(0),
              static_cast<const QAbstractItemView*>(jobs)->sizeHintForColumn(0));
    // The columns still shared are measured in the new font.
    ASSERT_TRUE(shared->sharing());
    const QVector<int> wantedAfter = shared->wanted();
    ASSERT_EQ(wantedAfter.size(), wantedBefore.size());
    for (int column = 1; column < wantedAfter.size(); ++column) {
        if (!jobs->isColumnHidden(column)) {
            EXPECT_GT(wantedAfter.at(column), wantedBefore.at(column)) << column;
        }
    }
    for (QTreeView* tree : {w.form()->framesTree, w.form()->instancesTree}) {
        ASSERT_NE(tree->model(), nullptr);
        EXPECT_EQ(tree->font().pointSize(), points) << tree->objectName().toStdString();
        for (int column = 0; column < tree->model()->columnCount(); ++column) {
            if (!tree->isColumnHidden(column)) {
                EXPECT_GE(tree->columnWidth(column), tree->header()->sectionSizeHint(column))
                    << tree->objectName().toStdString() << " " << column;
            }
        }
    }
    // The log panes keep their fixed-width font, at the new size.
    EXPECT_TRUE(QFontInfo(w.form()->stdoutBookmarkText->font()).fixedPitch());
    EXPECT_EQ(w.form()->stdoutBookmarkText->font().family(),
              config::InternalConfigManager::fixedFont().family());
    EXPECT_EQ(w.form()->stdoutBookmarkText->font().pointSize(), points);
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("window-font-change-dock-titles.png"))));
    // The tests after this one start from the font they know.
    QApplication::setFont(applicationFont);
}

// The square buttons of a list (beside the search box and the presets)
// follow the font both ways, as the row they stand in does: they kept the
// size of the font before, small beside a larger font and large after the
// font went back, until the next start.
TEST_F(LayoutFitTest, AListsSquareButtonsFollowTheFontBothWays) {
    installShippedTheme(QStringLiteral("Blue"));
    showAtFullHd();
    auto& w = window();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    vntest::spinFor(100);
    QWidget* list = w.mainJobDock();
    auto* combo = list->findChild<QComboBox*>(QStringLiteral("presetCombo"));
    auto* search = list->findChild<QLineEdit*>(QStringLiteral("searchText"));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(search, nullptr);
    const QFont applicationFont = QApplication::font();
    const int start = applicationFont.pointSize();
    QMap<QString, int> first;
    for (const int points : {start, start + 5, start}) {
        SCOPED_TRACE(points);
        setFontSize(points);
        vntest::spinFor(100);
        ASSERT_EQ(QApplication::font().pointSize(), points);
        for (const char* name :
             {"addPresetButton", "configureButton", "addLevelButton", "clearLevelsButton"}) {
            const auto* button = list->findChild<QToolButton*>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->height(), combo->height()) << name;
            EXPECT_EQ(button->width(), button->height()) << name;
            // The picture keeps its margin in the button.
            EXPECT_GE(button->height() - button->iconSize().height(), 6) << name;
            EXPECT_LE(button->height() - button->iconSize().height(), 8) << name;
            const int before = first.value(QLatin1String(name));
            if (points == start && before == 0) {
                first.insert(QLatin1String(name), button->height());
            } else if (points == start) {
                EXPECT_EQ(button->height(), before) << name << ": back as it was";
            } else {
                EXPECT_GT(button->height(), before) << name;
            }
        }
        const auto* advanced =
            list->findChild<QToolButton*>(QStringLiteral("advancedSearchButton"));
        ASSERT_NE(advanced, nullptr);
        EXPECT_NEAR(advanced->height(), search->height(), 2);
        if (points != start) {
            EXPECT_TRUE(
                w.grab().save(shotPath(QStringLiteral("window-font-larger-list-buttons.png"))));
        }
    }
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("window-font-back-list-buttons.png"))));
    QApplication::setFont(applicationFont);
}

// A new font gives the panes' tabs the room they need in it beside a
// layout's lists, as a resized window does (the lists never less than
// half), and the lists their share back with the font before: the split
// kept the room of the font before, so after a larger font the tabs
// scrolled beside lists wider than half.
TEST_F(LayoutFitTest, ANewFontGivesThePanesTabsTheirRoomBesideTheLists) {
    installShippedTheme(QStringLiteral("Blue"));
    showAtFullHd();
    auto& w = window();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Artist"));
    QDockWidget* jobs = w.mainJobDock();
    QDockWidget* properties = dock(QStringLiteral("jobPropertiesDock"));
    ASSERT_NE(properties, nullptr);
    const auto both = [&] { return jobs->width() + properties->width(); };
    const auto share = [&] { return double(jobs->width()) / double(both()); };
    const auto paneTabs = [&] { return paneTabsWidth(w, jobs); };
    const auto layoutSplit = [&] { return showsLayoutSplit(w, jobs, properties); };
    ASSERT_TRUE(vntest::spinUntil(layoutSplit, 5000)) << share();
    const QFont applicationFont = QApplication::font();
    const int start = applicationFont.pointSize();
    bool narrowed = false;
    for (const int points : {start + 5, start + 9, start}) {
        setFontSize(points);
        EXPECT_TRUE(vntest::spinUntil(layoutSplit, 5000))
            << points << " pt: lists " << share() << ", panes " << properties->width() << ", tabs "
            << paneTabs();
        narrowed = narrowed || share() < 0.59;
        if (points == start + 5) {
            EXPECT_TRUE(
                w.grab().save(shotPath(QStringLiteral("window-font-larger-pane-tabs.png"))));
        }
    }
    EXPECT_TRUE(narrowed) << "a larger font took the lists' room for the tabs";
    EXPECT_NEAR(share(), 0.6, 0.01);
    QApplication::setFont(applicationFont);
}

// A pane shown from the Panels menu is measured with the others, as a
// layout's panes are: in a window too low for all their minimums it laid
// the panes over each other until the next start.
class AdministratorLayoutFitTest : public LayoutFitTest {
protected:
    bool administrator() const override { return true; }
};

TEST_F(AdministratorLayoutFitTest, APaneShownFromThePanelsMenuLiesBesideTheOthers) {
    installShippedTheme(QStringLiteral("Blue"));
    auto& w = window();
    w.init();
    w.setGeometry(120, 100, 1360, 800);
    w.show();
    w.applyLayout(QStringLiteral("Built-in"), QStringLiteral("Wrangler"));
    vntest::spinFor(100);
    // The docks on screen: neither floating nor behind another's tab.
    const auto overlaps = [&] {
        QStringList out;
        QList<QDockWidget*> shown;
        for (QDockWidget* d : w.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (d->isVisible() && !d->isFloating() && !d->visibleRegion().isEmpty()) {
                shown << d;
            }
        }
        for (int i = 0; i < shown.size(); ++i) {
            if (!w.rect().contains(shown.at(i)->geometry())) {
                out << shown.at(i)->objectName() + QStringLiteral(" off the window");
            }
            for (int j = i + 1; j < shown.size(); ++j) {
                if (shown.at(i)->geometry().intersects(shown.at(j)->geometry())) {
                    out << shown.at(i)->objectName() + QStringLiteral(" over ") +
                               shown.at(j)->objectName();
                }
            }
        }
        return out;
    };
    ASSERT_EQ(overlaps(), QStringList());
    QMenu* panels = w.form()->menuPanels;
    for (QDockWidget* pane : {w.form()->administrationDock, w.form()->consoleDock}) {
        SCOPED_TRACE(pane->objectName().toStdString());
        ASSERT_FALSE(pane->isVisible());
        QAction* entry = pane->toggleViewAction();
        ASSERT_TRUE(panels->actions().contains(entry));
        // Chosen as a user does: the menu open, a click on the entry.
        panels->popup(w.mapToGlobal(QPoint(200, 100)));
        ASSERT_TRUE(vntest::spinUntil([&] { return panels->isVisible(); }, 5000));
        QTest::mouseClick(panels, Qt::LeftButton, {}, panels->actionGeometry(entry).center());
        ASSERT_TRUE(vntest::spinUntil([&] { return pane->isVisible(); }, 5000));
        EXPECT_TRUE(vntest::spinUntil([&] { return overlaps().isEmpty(); }, 5000))
            << overlaps().join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_TRUE(w.grab().save(shotPath(QStringLiteral("window-panes-shown-from-menu.png"))));
}

// Every tab of every pane can be reached in every built-in layout at the
// font sizes users choose, on the first start's window: its whole bar lies
// in the window, and a tab beyond the bar's end has the bar's scroll
// buttons to reach it. At 11 points the Wrangler layout pushed Thumbnails
// off its bar with no way to it.
TEST_F(LayoutFitTest, EveryTabCanBeReachedAtEveryFontSize) {
    const QStringList themes{"Blue", "Dark", "Light"};
    for (const QString& theme : themes) {
        installShippedTheme(theme);
    }
    auto& w = window();
    w.init();
    w.setGeometry(120, 100, 1360, 800);
    w.show();
    const QFont applicationFont = QApplication::font();
    auto size = config::ConfigManager::config(config::constants::configUIFontSize);
    for (int step = 0; step < 7 * themes.size(); ++step) {
        const int points = 8 + step % 7;
        const QString theme = themes.at(step / 7);
        size->initDisplay();
        size->setValue(points);
        size->endConfiguration();
        ui::ThemeManager::applyTheme(theme);
        for (const QString layout : {"Artist", "Wrangler", "Admin", "Detailed"}) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2 pt, %3").arg(layout).arg(points).arg(theme).toStdString());
            w.applyLayout(QStringLiteral("Built-in"), layout);
            vntest::spinFor(50);
            int bars = 0;
            for (QTabBar* tabs : w.findChildren<QTabBar*>()) {
                // The window parks the bars it does not use outside itself.
                const QRect bar(tabs->mapTo(&w, QPoint(0, 0)), tabs->size());
                if (!tabs->isVisible() || !w.rect().intersects(bar)) {
                    continue;
                }
                ++bars;
                EXPECT_TRUE(w.rect().contains(bar))
                    << "bar " << bar.x() << "," << bar.y() << " " << bar.width() << "x"
                    << bar.height() << " in " << w.width() << "x" << w.height();
                // A scroll button counts when it can be seen: under the
                // themes' button padding it was a sliver without its arrow.
                bool scrolls = false;
                for (QAbstractButton* b : tabs->findChildren<QAbstractButton*>()) {
                    if (!b->isVisible()) {
                        continue;
                    }
                    const int ink = arrowInk(b);
                    EXPECT_GE(ink, 6) << "a scroll button of " << b->width() << "x" << b->height()
                                      << " shows no arrow";
                    scrolls = scrolls || (b->isEnabled() && ink >= 6);
                }
                for (int i = 0; i < tabs->count(); ++i) {
                    const QRect tab = tabs->tabRect(i);
                    EXPECT_TRUE(scrolls || tabs->rect().contains(tab))
                        << tabs->tabText(i).toStdString() << " at " << tab.x() << "+" << tab.width()
                        << " of a bar " << tabs->width() << " wide";
                }
            }
            EXPECT_EQ(bars > 0, layout != QStringLiteral("Admin"));
            if (points == 11 && layout == QStringLiteral("Wrangler") && theme == "Blue") {
                EXPECT_TRUE(
                    w.grab().save(shotPath(QStringLiteral("window-tabs-wrangler-11-points.png"))));
            }
        }
    }
    size->setValue(9);
    QApplication::setFont(applicationFont);
}

}  // namespace
