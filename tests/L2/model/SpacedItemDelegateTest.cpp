// The list trees' delegate draws each cell as the style's own item drawing
// does, from a text laid out once: the same pixels as the style's drawing,
// and a cell whose text, column width or font changed draws its new text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTreeView>

#include "model/SpacedItemDelegate.h"
#include "ui/PlainText.h"

namespace {

using model::SpacedItemDelegate;

// The delegate with the style's own drawing of the cell: the picture the
// kept layouts must give again.
class StyleDrawnDelegate : public SpacedItemDelegate {
public:
    using SpacedItemDelegate::SpacedItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
    }
};

struct Tree : QTreeView {
    // The option the tree draws a cell with.
    QStyleOptionViewItem optionFor(const QModelIndex& index) {
        QStyleOptionViewItem option = viewOptions();
        option.rect = visualRect(index);
        option.widget = this;
        option.showDecorationSelected = true;
        return option;
    }
};

class SpacedItemDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_.setColumnCount(3);
        const QStringList statuses{"running", "failed", "complete", "pending"};
        for (int row = 0; row < 12; ++row) {
            QList<QStandardItem*> items;
            items << new QStandardItem(
                QString("job_%1 of the lighting pass, shot %2 take 3").arg(row).arg(row * 10));
            items << new QStandardItem(statuses[row % 4]);
            items << new QStandardItem(QString::number(row * 1234.5));
            items[1]->setForeground(row % 4 == 1 ? QColor(Qt::red) : QColor(Qt::darkGreen));
            items[1]->setBackground(QColor(row % 2 ? 0xdde8ff : 0xffeedd));
            items[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model_.appendRow(items);
        }
        tree_.setModel(&model_);
        tree_.setUniformRowHeights(true);
        tree_.setAllColumnsShowFocus(true);
        tree_.setWordWrap(false);
        tree_.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree_.resize(700, 700);
        tree_.setColumnWidth(0, 260);
        tree_.setColumnWidth(1, 90);
        tree_.selectionModel()->select(model_.index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree_.selectionModel()->setCurrentIndex(
            model_.index(5, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tree_.show();
        QApplication::processEvents();
        delegate_ = new SpacedItemDelegate(&tree_);
        styleDrawn_ = new StyleDrawnDelegate(&tree_);
    }

    QImage drawnWith(QAbstractItemDelegate* delegate) {
        tree_.setItemDelegate(delegate);
        // The rows laid out again for the delegate's size hints first.
        tree_.doItemsLayout();
        QApplication::processEvents();
        return tree_.viewport()->grab().toImage();
    }

    // The tree drawn from kept layouts and by the style, pixel for pixel.
    void expectSamePicture(const char* what) {
        const QImage kept = drawnWith(delegate_);
        const QImage styled = drawnWith(styleDrawn_);
        ASSERT_EQ(kept.size(), styled.size()) << what;
        EXPECT_TRUE(kept == styled) << what;
    }

    QString painted(int row, int column) {
        const QModelIndex index = model_.index(row, column);
        return delegate_->paintedText(tree_.optionFor(index), index);
    }

    QStandardItemModel model_;
    Tree tree_;
    SpacedItemDelegate* delegate_ = nullptr;
    StyleDrawnDelegate* styleDrawn_ = nullptr;
};

TEST_F(SpacedItemDelegateTest, CellsLookAsTheStyleDrawsThem) {
    struct Case {
        const char* what;
        int firstWidth;
        Qt::TextElideMode elide;
        int pointSize;
    };
    const Case cases[] = {
        {"wide columns", 400, Qt::ElideRight, 0},
        {"cut at the right", 70, Qt::ElideRight, 0},
        {"cut in the middle", 90, Qt::ElideMiddle, 0},
        {"cut at the left", 60, Qt::ElideLeft, 0},
        {"narrower than the ellipsis", 8, Qt::ElideRight, 0},
        {"a larger font", 120, Qt::ElideRight, 15},
    };
    const QFont usual = tree_.font();
    for (const Case& c : cases) {
        tree_.setColumnWidth(0, c.firstWidth);
        tree_.setTextElideMode(c.elide);
        QFont font = usual;
        if (c.pointSize > 0) {
            font.setPointSize(c.pointSize);
        }
        tree_.setFont(font);
        expectSamePicture(c.what);
    }
}

TEST_F(SpacedItemDelegateTest, DrawnTextFollowsTextWidthAndFont) {
    drawnWith(delegate_);
    EXPECT_EQ(painted(3, 1), "pending");

    // The cell's text changes.
    model_.item(3, 1)->setText("blocked by a dependency");
    tree_.setColumnWidth(1, 400);
    drawnWith(delegate_);
    EXPECT_EQ(painted(3, 1), "blocked by a dependency");
    expectSamePicture("changed text");

    // The column narrows: the new text is cut to the new room.
    tree_.setColumnWidth(1, 80);
    drawnWith(delegate_);
    const QString narrow = painted(3, 1);
    EXPECT_NE(narrow, "blocked by a dependency");
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    expectSamePicture("narrowed column");

    // A larger font cuts it shorter again.
    QFont font = tree_.font();
    font.setPointSize(font.pointSize() * 2);
    tree_.setFont(font);
    drawnWith(delegate_);
    const QString larger = painted(3, 1);
    EXPECT_LT(larger.size(), narrow.size()) << larger.toStdString();
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(larger), 80);
    expectSamePicture("larger font");
}

TEST_F(SpacedItemDelegateTest, StyleSheetsLookAsTheyDo) {
    // A theme's sheet over the view, then one with rules for its items
    // (their colour and room), then without them again.
    const char* const sheets[] = {
        "QTreeView { color: #303030; background: #f4f4f4; } QMenu::item { color: red; }",
        "QTreeView::item { color: magenta; padding-left: 9px; }",
        "QTreeView::item:selected { color: yellow; background: navy; }",
        "QTreeView { color: #203040; }",
    };
    for (const char* sheet : sheets) {
        tree_.setStyleSheet(sheet);
        QApplication::processEvents();
        expectSamePicture(sheet);
    }
    tree_.setStyleSheet(QString());
    QWidget parent;
    tree_.setParent(&parent);
    parent.setStyleSheet("QTreeView::item { color: orange; }");
    parent.resize(720, 720);
    parent.show();
    QApplication::processEvents();
    expectSamePicture("a sheet of the view's parent");
    parent.setStyleSheet(QString());
    QApplication::processEvents();
    expectSamePicture("the parent's sheet let go");
    tree_.setParent(nullptr);
}

TEST_F(SpacedItemDelegateTest, KeptLayoutsStayBounded) {
    drawnWith(delegate_);
    // Every cell's text new at each of many paints.
    for (int round = 0; round < 500; ++round) {
        for (int row = 0; row < 12; ++row) {
            model_.item(row, 2)->setText(QString::number(round * 100 + row));
        }
        tree_.viewport()->grab();
        ASSERT_LE(delegate_->keptLayouts(), 4096) << round;
    }
    EXPECT_EQ(painted(7, 2), QString::number(499 * 100 + 7));
}

// A paint draws a kept cell from its shaped glyphs: a layout that let go of
// them shaped its text again at every paint of the list. Drawn again from
// them, the cells are still the style's picture.
TEST_F(SpacedItemDelegateTest, KeptLayoutsHoldTheirShapedGlyphs) {
    drawnWith(delegate_);
    ASSERT_GT(delegate_->keptLayouts(), 0);
    EXPECT_TRUE(delegate_->keptLayoutsHoldGlyphs());
    expectSamePicture("drawn again from the kept glyphs");
}

// A cell's text is shaped whole to be elided, measured and shown in a tool
// tip: a farm's name of a megabyte held the window for seconds. It is
// drawn, measured and told cut in its middle with its length.
TEST_F(SpacedItemDelegateTest, ATextOfAMegabyteIsShapedCutWithItsLength) {
    const QString huge =
        QStringLiteral("head") + QString(1 << 20, QLatin1Char('N')) + QStringLiteral("tail");
    model_.item(3, 0)->setText(huge);
    tree_.setItemDelegate(delegate_);
    const QString shown = delegate_->displayText(huge, QLocale());
    EXPECT_LE(shown.size(), ui::kShownLineChars + 40);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("headNNN")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("NNNtail (%1 characters)").arg(huge.size())));
    const QModelIndex index = model_.index(3, 0);
    const QString painted = delegate_->paintedText(tree_.optionFor(index), index);
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_LE(painted.size(), shown.size());
    // A short text is as it was.
    EXPECT_EQ(delegate_->displayText(QStringLiteral("render01"), QLocale()), "render01");
}

}  // namespace
