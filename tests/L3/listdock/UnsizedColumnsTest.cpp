// The columns the user never sized share a list's width, those that give
// way first cut first; a cut cell shows its whole text as a tool tip, and so
// does a cut title.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolTip>
#include <QTreeView>

#include "EventLoopHelpers.h"
#include "model/SpacedItemDelegate.h"
#include "ui/PlainText.h"
#include "ui/widget/lists/CutTitles.h"
#include "ui/widget/lists/UnsizedColumns.h"

namespace {

using ui::widget::UnsizedColumns;

// Checks how list columns divide a width too small for them, first as plain arithmetic and then on
// shown tree views. The share functions turn wanted widths, lower limits and the room into widths;
// fit attaches that behaviour to a view, where it follows each resize until a section is sized or
// a header state is restored. The last two tests cover what a reader gets for text that was cut: a
// tool tip, sent for by a synthetic help event, on header titles and on cells. View tests process
// events after a resize, because the columns may settle only then.
TEST(UnsizedColumns, ShareCutsTheWidestToOneWidthAndKeepsTheLeast) {
    const struct {
        const char* what;
        QVector<int> wanted;
        QVector<int> least;
        int room;
        QVector<int> widths;
    } cases[] = {
        {"all fit", {50, 200, 80}, {40, 40, 40}, 400, {50, 200, 80}},
        {"the widest is cut", {50, 200, 80}, {40, 40, 40}, 250, {50, 120, 80}},
        {"two wide ones share", {300, 50, 300}, {40, 40, 40}, 350, {150, 50, 150}},
        {"left-over pixels go to the cut", {300, 50, 300}, {40, 40, 40}, 351, {151, 50, 150}},
        {"none below its least", {300, 100, 300}, {40, 90, 40}, 200, {55, 90, 55}},
        {"the least of each when even that passes the room",
         {300, 100, 300},
         {90, 90, 90},
         200,
         {90, 90, 90}},
        {"a least beyond the want is the want", {30, 300}, {90, 40}, 100, {30, 70}},
        {"nothing wanted", {}, {}, 100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnsizedColumns::share(c.wanted, c.least, c.room), c.widths) << c.what;
    }
}

// Unlike share, the columns give way by kind and in stages, each stage stopping at one of the
// column's floors before the next begins. The cases run through the stages with shrinking room, so
// each one builds on the widths the one before it reached.
TEST(UnsizedColumns, ShareInTurnsCutsTheColumnsThatGiveWayFirstAndKeepsTheKeptReadable) {
    using ::util::ColumnWidth;
    // A date that gives way, a shared number and a kept name.
    const QVector<int> needed{200, 100, 300};
    // Kinds, floors and needed widths are matched by position: the date is column 0, the number
    // column 1 and the name column 2.
    const QVector<ColumnWidth> kinds{ColumnWidth::kGivesWay, ColumnWidth::kShared,
                                     ColumnWidth::kKept};
    UnsizedColumns::Floors date;
    date.title = 80;
    date.letters = 50;
    date.sliver = 30;
    UnsizedColumns::Floors number;
    number.title = 60;
    number.letters = 40;
    number.sliver = 30;
    // Only the name sets a readable floor, 250, well above its title's 50; the other two leave
    // that field at its default.
    UnsizedColumns::Floors name;
    name.title = 50;
    name.readable = 250;
    name.letters = 40;
    name.sliver = 30;
    const QVector<UnsizedColumns::Floors> floors{date, number, name};
    // Worked through: the columns need 600. With room 440 the date drops 120 to its title's 80 and
    // the number 40 to its 60. With 360 the name has stopped at 250 and the date goes on to 50.
    // With 300 the date is at its sliver of 30 and the number at 40, which leaves the name 230.
    // With 100 even the name's title width of 50 would not fit beside 30 and 40, so the name goes
    // back to 250.
    const struct {
        const char* what;
        int room;
        QVector<int> widths;
    } cases[] = {
        {"all fit", 600, {200, 100, 300}},
        {"the date gives way first", 550, {150, 100, 300}},
        {"then the number, to its title", 440, {80, 60, 300}},
        {"then the name, to a readable width", 400, {80, 60, 260}},
        {"then the date below its title", 360, {50, 60, 250}},
        {"then the number below its title", 340, {50, 40, 250}},
        {"then the date to a sliver", 330, {40, 40, 250}},
        {"last the name, to its title", 300, {30, 40, 230}},
        {"a list that scrolls anyway keeps the name readable", 100, {30, 40, 250}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnsizedColumns::shareInTurns(needed, kinds, floors, c.room), c.widths) << c.what;
    }
    // Columns of one turn are cut to one common width, the widest first.
    EXPECT_EQ(UnsizedColumns::shareInTurns({200, 90, 300}, {kinds.at(0), kinds.at(0), kinds.at(2)},
                                           {date, date, name}, 540),
              (QVector<int>{150, 90, 300}));
}

// A shown tree of six columns, each row's cells long texts.
struct SixColumns {
    // The model is declared before the view, so it is destroyed after the view that shows it.
    QStandardItemModel model{20, 6};
    QTreeView view;
    SixColumns() {
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                model.setData(
                    model.index(row, column),
                    QStringLiteral("cell %1 of row %2 with a long text").arg(column).arg(row));
            }
        }
        view.setModel(&model);
        // A view does not take ownership of its delegate; the view as parent is what frees it.
        view.setItemDelegate(new model::SpacedItemDelegate(&view));
        view.resize(500, 300);
        view.show();
        QCoreApplication::processEvents();
    }
    // Adds up the width of every column, the stretched last one too, for comparison with the
    // viewport: a sum no larger than the viewport means nothing has to scroll sideways.
    int shownWidth() const {
        int sum = 0;
        for (int column = 0; column < model.columnCount(); ++column) {
            sum += view.columnWidth(column);
        }
        return sum;
    }
};

// Goes through the life of the sharing in order: fitted, widened, narrowed, first column set by
// the list, and then a column sized as a user would. Each stage starts from the state the one
// before it left, so the order cannot be changed.
TEST(UnsizedColumns, ColumnsFollowTheListsWidthUntilTheUserSizesOne) {
    SixColumns six;
    QTreeView& view = six.view;
    UnsizedColumns::fit(&view, 480);
    ASSERT_NE(UnsizedColumns::of(&view), nullptr);
    QCoreApplication::processEvents();
    EXPECT_LE(six.shownWidth(), view.viewport()->width());
    // The scroll bar may go a little after the columns have their widths, hence the bounded wait.
    EXPECT_TRUE(vntest::spinUntil([&] { return !view.horizontalScrollBar()->isVisible(); }, 2000));
    // A copy of the wanted widths, taken while the columns are cut, so the wide view below is
    // compared with wants and not with the cut widths.
    const QVector<int> wanted = UnsizedColumns::of(&view)->wanted();
    // Wider: every column has what it wants (the last one stretches).
    view.resize(2400, 300);
    QCoreApplication::processEvents();
    for (int column = 1; column + 1 < six.model.columnCount(); ++column) {
        EXPECT_EQ(view.columnWidth(column), wanted.at(column)) << column;
    }
    // Narrower again: they share.
    view.resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_LE(six.shownWidth(), view.viewport()->width());
    // The list fitting its first column leaves the others the rest.
    view.setColumnWidth(0, 200);
    // Setting column 0 from code must not count as the user's sizing: the others give way again,
    // and sharing stays on.
    ASSERT_TRUE(vntest::spinUntil([&] { return six.shownWidth() <= view.viewport()->width(); }));
    EXPECT_TRUE(UnsizedColumns::of(&view)->sharing());

    // The user sizes a column: it keeps that width and the others theirs.
    view.header()->resizeSection(2, 333);
    EXPECT_FALSE(UnsizedColumns::of(&view)->sharing());
    QVector<int> before;
    for (int column = 0; column < six.model.columnCount(); ++column) {
        before << view.columnWidth(column);
    }
    // Wide and then narrow: had the sharing still been on, either resize would have moved the
    // columns. The last column is left out of the comparison because it stretches with the view.
    view.resize(1500, 300);
    QCoreApplication::processEvents();
    view.resize(450, 300);
    QCoreApplication::processEvents();
    for (int column = 0; column + 1 < six.model.columnCount(); ++column) {
        EXPECT_EQ(view.columnWidth(column), before.at(column)) << column;
    }
    // A later measure does not take the user's sizes back.
    UnsizedColumns::fit(&view, 480);
    EXPECT_EQ(view.columnWidth(2), 333);
}

// Column 1 holds a single letter but was set to 400, so most of its width is spare. In a view 500
// wide that spare width must be used up before column 2, whose text needs its room, loses
// anything.
TEST(UnsizedColumns, AColumnGivesUpTheWidthItDoesNotNeedBeforeAnotherIsCut) {
    QStandardItemModel model(5, 3);
    for (int row = 0; row < model.rowCount(); ++row) {
        model.setData(model.index(row, 0), QStringLiteral("a"));
        model.setData(model.index(row, 1), QStringLiteral("x"));
        model.setData(model.index(row, 2),
                      QStringLiteral("a text that needs its room, %1").arg(row));
    }
    QTreeView view;
    view.setModel(&model);
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 400);
    view.resize(500, 200);
    view.show();
    QCoreApplication::processEvents();
    UnsizedColumns::fit(&view, 480);
    const QVector<int> wanted = UnsizedColumns::of(&view)->wanted();
    // The wide column wants to stay as it was; the room takes that back first.
    EXPECT_EQ(wanted.at(1), 400);
    EXPECT_LT(view.columnWidth(1), 400);
    // Column 2 has its full wanted width, so the whole shortage was taken from elsewhere.
    EXPECT_EQ(view.columnWidth(2), wanted.at(2));
    EXPECT_LE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2),
              view.viewport()->width());
}

// A restored header state carries widths the user had before, so it has to count as sizing. The
// widths 90 to 95 differ by column, so a width that landed on the wrong column would show.
TEST(UnsizedColumns, AHeaderStateRestoredOverTheColumnsEndsTheSharing) {
    SixColumns six;
    QTreeView& view = six.view;
    QByteArray saved;
    {
        QTreeView other;
        other.setModel(&six.model);
        for (int column = 0; column < six.model.columnCount(); ++column) {
            other.setColumnWidth(column, 90 + column);
        }
        // The saved state is plain bytes and outlives the view it came from.
        saved = other.header()->saveState();
    }
    UnsizedColumns::fit(&view, 480);
    ASSERT_TRUE(view.header()->restoreState(saved));
    // Much more room than the restored widths need: columns still sharing would grow towards their
    // wants here.
    view.resize(1800, 300);
    QCoreApplication::processEvents();
    EXPECT_FALSE(UnsizedColumns::of(&view)->sharing());
    for (int column = 1; column + 1 < six.model.columnCount(); ++column) {
        EXPECT_EQ(view.columnWidth(column), 90 + column) << column;
    }
}

TEST(UnsizedColumns, AFontThatRaisesTheHeadersLeastSectionKeepsTheSharing) {
    SixColumns six;
    QTreeView& view = six.view;
    view.resize(300, 300);
    QCoreApplication::processEvents();
    UnsizedColumns::fit(&view, 480);
    QCoreApplication::processEvents();
    ASSERT_TRUE(UnsizedColumns::of(&view)->sharing());
    // The view's width is only a starting value for the search; column 0 is left out of it.
    int least = view.width();
    for (int column = 1; column < six.model.columnCount(); ++column) {
        least = qMin(least, view.columnWidth(column));
    }
    // Cut to the header's least: a larger font raises that least, which is
    // no one's sizing of a column.
    ASSERT_EQ(least, view.header()->minimumSectionSize());
    // The header takes its font from the view, and its least section size follows from that font
    // unless one was set. The larger font therefore makes the header widen the cut sections by
    // itself, which could be mistaken for a user's drag.
    QFont larger = view.font();
    larger.setPointSize(larger.pointSize() * 2);
    view.setFont(larger);
    QCoreApplication::processEvents();
    ASSERT_GT(view.header()->minimumSectionSize(), least);
    EXPECT_TRUE(UnsizedColumns::of(&view)->sharing());
    // And the columns still follow the list's width.
    view.resize(2400, 300);
    QCoreApplication::processEvents();
    const QVector<int> wanted = UnsizedColumns::of(&view)->wanted();
    for (int column = 1; column + 1 < six.model.columnCount(); ++column) {
        EXPECT_EQ(view.columnWidth(column), wanted.at(column)) << column;
    }
}

TEST(CutTitles, ACutTitleIsElidedWithItsWholeTitleAsToolTip) {
    QStandardItemModel model(1, 2);
    // The title has both a tag and an ampersand, so a tip that treated it as rich text would
    // differ from the title as written.
    const QString title = QStringLiteral("<b>Submitted</b> & queued since");
    model.setHeaderData(0, Qt::Horizontal, title);
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("ok"));
    // With the effects off a tip is visible as soon as it is shown, which the immediate check in
    // tipOver needs.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QTreeView view;
    view.setModel(&model);
    QHeaderView* header = view.header();
    ui::widget::CutTitles::follow(header);
    ui::widget::CutTitles::follow(header);  // once per header
    EXPECT_EQ(header->findChildren<ui::widget::CutTitles*>().size(), 1);
    EXPECT_EQ(header->textElideMode(), Qt::ElideRight);
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 200);
    view.resize(400, 200);
    view.show();
    QCoreApplication::processEvents();
    // Returns the tip shown for a column, or an empty string when none appears. The earlier tip is
    // hidden and waited out first, otherwise it would be taken for the new one.
    auto tipOver = [&](int column) {
        QToolTip::hideText();
        EXPECT_TRUE(vntest::spinUntil([] { return !QToolTip::isVisible(); }, 3000));
        // The middle of the section, in the viewport's coordinates; the event also needs the same
        // point in global ones.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The title as written: its markup is not laid out.
    EXPECT_TRUE(ui::widget::CutTitles::titleIsCut(header, 0));
    EXPECT_EQ(tipOver(0), ui::asWritten(title));
    EXPECT_EQ(tipOver(1), QString());
    // Wide enough: no tool tip.
    view.setColumnWidth(0, header->sectionSizeHint(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui::widget::CutTitles::titleIsCut(header, 0));
    EXPECT_EQ(tipOver(0), QString());
    // A tool tip of the model's own is left to the header.
    view.setColumnWidth(0, 60);
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("the model's tip"), Qt::ToolTipRole);
    EXPECT_EQ(tipOver(0), QStringLiteral("the model's tip"));
    // The tip belongs to the application and not to the view, so it is taken down before the test
    // ends.
    QToolTip::hideText();
}

// The same rules as for titles, applied to cells by the delegate: a tip only where the text is
// cut, the text shown literally, and the model's own tip first.
TEST(SpacedItemDelegate, ACutCellHasItsWholeTextAsToolTipAndAWholeOneNone) {
    QStandardItemModel model(1, 2);
    const QString whole = QStringLiteral("<b>kestrel_sh080_layout_v002</b> on render40 & co");
    model.setData(model.index(0, 0), whole);
    model.setData(model.index(0, 1), QStringLiteral("ok"));
    // The tip shows at once, not faded in.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QTreeView view;
    view.setModel(&model);
    auto* delegate = new model::SpacedItemDelegate(&view);
    view.setItemDelegate(delegate);
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 200);
    view.resize(400, 200);
    view.show();
    QCoreApplication::processEvents();
    auto tipAt = [&](const QModelIndex& index) {
        // A tip goes a moment after it is told to.
        QToolTip::hideText();
        EXPECT_TRUE(vntest::spinUntil([] { return !QToolTip::isVisible(); }, 3000));
        const QPoint at = view.visualRect(index).center();
        // The event goes to the viewport, from where the view passes it on to the delegate of the
        // cell under that point.
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // The delegate judges the cut by this rectangle, so it has to be the cell's real one, 60 wide
    // here.
    option.rect = view.visualRect(model.index(0, 0));
    EXPECT_TRUE(delegate->textIsCut(option, model.index(0, 0), &view));
    // The farm's text as written: its markup is not laid out.
    EXPECT_EQ(tipAt(model.index(0, 0)), ui::asWritten(whole));
    // Guards the check above: the helper really changes this text, so a delegate that passed the
    // raw text on would have failed.
    EXPECT_NE(ui::asWritten(whole), whole);
    EXPECT_EQ(tipAt(model.index(0, 1)), QString());
    // Wide enough: no tool tip.
    view.resize(700, 200);
    // The view was widened to 700 first, so the 640 wide cell fits in it and its middle can be
    // pointed at.
    view.setColumnWidth(0, 640);
    QCoreApplication::processEvents();
    EXPECT_EQ(tipAt(model.index(0, 0)), QString());
    // A tool tip of the model's own is left to the model.
    view.setColumnWidth(0, 60);
    model.setData(model.index(0, 0), QStringLiteral("the model's tip"), Qt::ToolTipRole);
    EXPECT_EQ(tipAt(model.index(0, 0)), QStringLiteral("the model's tip"));
    QToolTip::hideText();
}

}  // namespace
