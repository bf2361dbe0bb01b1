// Columns fitted to their texts within the lists' bound, and the tool tips
// of the cells they cut, on a tree and on a table.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <functional>
#include <memory>

#include "EventLoopHelpers.h"
#include "ui/PlainText.h"
#include "ui/widget/lists/CutCells.h"

namespace {

using ui::widget::CutCells;

// A host name of 100,000 characters, with markup of its own.
const QString kHuge = QStringLiteral("<b>render") + QString(100000 - 9, QLatin1Char('m'));

// The tool tip a pause of the pointer over the cell shows (empty: none).
QString tipAt(QAbstractItemView* view, const QModelIndex& index) {
    // A tip goes a moment after it is told to.
    QToolTip::hideText();
    EXPECT_TRUE(vntest::spinUntil([] { return !QToolTip::isVisible(); }, 3000));
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

struct View {
    std::unique_ptr<QAbstractItemView> view;
    QHeaderView* header;
    std::function<void(int column, int extra)> fit;
    std::function<void(int column)> fitWhole;
};

View tree() {
    auto* view = new QTreeView;
    return {std::unique_ptr<QAbstractItemView>(view), view->header(),
            [view](int column, int extra) { CutCells::fit(view, column, extra); },
            [view](int column) { view->resizeColumnToContents(column); }};
}

View table() {
    auto* view = new QTableView;
    return {std::unique_ptr<QAbstractItemView>(view), view->horizontalHeader(),
            [view](int column, int extra) { CutCells::fit(view, column, extra); },
            [view](int column) { view->resizeColumnToContents(column); }};
}

TEST(CutCells, AColumnFitsItsTextsWithinTheBoundKeepsItsTitleAndACutCellHasItsWholeTextAsTip) {
    // The tip shows at once, not faded in.
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    const QString wideTitle = QString(120, QLatin1Char('W'));
    const struct {
        const char* what;
        QString title;
        QString text;
        int extra;
        bool cut;
        bool tips;  // (a tip shown takes a moment to go: looked at once each)
    } cases[] = {
        {"an ordinary name fits whole", QStringLiteral("Host"), QStringLiteral("render01"), 0,
         false, true},
        {"and with a margin", QStringLiteral("Host"), QStringLiteral("render01"), 20, false, false},
        {"a huge name is cut at the bound", QStringLiteral("Host"), kHuge, 0, true, true},
        {"and with a margin", QStringLiteral("Host"), kHuge, 20, true, false},
        {"a title wider than the bound stays whole", wideTitle, kHuge, 0, true, false},
    };
    for (const auto& c : cases) {
        for (View (*make)() : {&tree, &table}) {
            View v = make();
            SCOPED_TRACE(std::string(c.what) + (make == &tree ? " (tree)" : " (table)"));
            QStandardItemModel model(2, 2);
            model.setHorizontalHeaderLabels({c.title, QStringLiteral("Status")});
            model.setData(model.index(0, 0), QStringLiteral("r1"));
            model.setData(model.index(1, 0), c.text);
            model.setData(model.index(0, 1), QStringLiteral("idle"));
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
            v.view->setModel(&model);
            CutCells::follow(v.view.get());
            CutCells::follow(v.view.get());
            v.view->resize(700, 200);
            v.view->show();
            QCoreApplication::processEvents();
            v.fitWhole(0);
            const int whole = v.header->sectionSize(0) + c.extra;
            const int title = v.header->sectionSizeHint(0) + c.extra;
            v.fit(0, c.extra);
            const int width = v.header->sectionSize(0);
            if (c.cut) {
                EXPECT_EQ(width, std::max(CutCells::kWidestFit, title)) << "whole: " << whole;
            } else {
                EXPECT_EQ(width, whole) << "as resizeColumnToContents() fits it";
            }
            EXPECT_GE(width, title) << "the title whole";
            // A fit that finds its width resizes nothing.
            v.fit(0, c.extra);
            EXPECT_EQ(v.header->sectionSize(0), width);
            QCoreApplication::processEvents();

            const QModelIndex named = model.index(1, 0);
            EXPECT_EQ(CutCells::textIsCut(v.view.get(), named), c.cut);
            EXPECT_FALSE(CutCells::textIsCut(v.view.get(), model.index(0, 0)));
            if (!c.tips) {
                continue;
            }
            EXPECT_EQ(tipAt(v.view.get(), model.index(0, 0)), QString()) << "a whole cell: none";
            const QString tip = tipAt(v.view.get(), named);
            if (!c.cut) {
                EXPECT_EQ(tip, QString());
                continue;
            }
            // As written (its markup not laid out), and of a length a tool
            // tip lays out at once, its whole length told.
            const QString shown = ui::boundedLines(kHuge, 2 * ui::kShownLineChars);
            EXPECT_LT(shown.size(), 2 * ui::kShownLineChars + 40);
            EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>rendermmm")));
            EXPECT_TRUE(tip == ui::asWritten(shown)) << tip.left(80).toStdString();
            EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
            // A tool tip of the model's own is left to the model.
            model.setData(named, QStringLiteral("the model's tip"), Qt::ToolTipRole);
            EXPECT_EQ(tipAt(v.view.get(), named), QStringLiteral("the model's tip"));
        }
    }
    QToolTip::hideText();
}

}  // namespace
