// The string-map editor (pairs of texts) and the table editor (rows of
// texts): rows added and removed, cells edited in place, every change
// written, refreshes that write nothing.

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ControlTestSupport.h"
#include "type/ValueTypes.h"
#include "ui/control/StringMapControl.h"
#include "ui/control/TableControl.h"
#include "ui/widget/inputs/TableWidget.h"

namespace {

using namespace ui::control;
using vntest::ControlTest;
using vntest::writes;

// Runs the pair editor and the row editor through one fixture, since both show a QTableWidget with
// an add and a remove button. A test passes its control to make(), which creates the setting,
// counts its writes and finds the table and buttons; cell edits and clicks then have to show up in
// the setting. The control is a local of the test, while the widgets belong to the fixture's
// parent. The two editors differ in what they store: pairs with an empty key are left out, whereas
// rows of empty cells are kept.
class GridTest : public ControlTest {
protected:
    void make(IControl& kind, const QVariant& value) {
        s = setting("T", value);
        spy = writes(s);
        pair = build(kind, s);
        input = qobject_cast<ui::widget::TableWidget*>(pair.second);
        ASSERT_NE(input, nullptr);
        table = input->tableWidget();
        for (QToolButton* b : pair.first->findChildren<QToolButton*>()) {
            if (b->objectName() == "addButton")
                add = b;
            if (b->objectName() == "removeButton")
                remove = b;
        }
        ASSERT_NE(add, nullptr);
        ASSERT_NE(remove, nullptr);
    }
    // Goes through the control's own reader, so a value that is not a list of pairs can be handled
    // there and not by a plain cast.
    StringMap pairs() const { return StringMapControl::readPairs(s->value()); }
    type::Table rows() const { return s->value().value<type::Table>(); }
    // More than one row stays selected only if the table is in MultiSelection mode; otherwise each
    // selectRow call replaces the one before. Callers passing several rows set that mode first.
    void selectRows(std::initializer_list<int> rowsToSelect) {
        table->clearSelection();
        for (int row : rowsToSelect) {
            table->selectRow(row);
        }
    }

    std::shared_ptr<config::IConfig> s;
    std::unique_ptr<QSignalSpy> spy;
    EditorPair pair;
    ui::widget::TableWidget* input = nullptr;
    QTableWidget* table = nullptr;
    QToolButton* add = nullptr;
    QToolButton* remove = nullptr;
};

// Keeps the braces and their commas inside a call's parentheses, so that a list of pairs can be
// written within an EXPECT macro without being split into several arguments.
StringMap pairsOf(std::initializer_list<QPair<QString, QString>> list) {
    return StringMap(list);
}

TEST_F(GridTest, StringMapShowsPairsInOrderAndAddWritesFromTo) {
    StringMapControl kind;
    make(kind, QVariant::fromValue(StringMap()));
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(table->horizontalHeader()->isVisible());
    EXPECT_FALSE(table->showGrid());
    EXPECT_FALSE(input->isVisible()) << "the wrapper only binds the setting";
    EXPECT_EQ(table->parentWidget(), pair.first);
    EXPECT_EQ(spy->count(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "From");
    EXPECT_EQ(table->item(0, 1)->text(), "To");
    // The placeholder texts are written as a real pair at once, before the user has edited either
    // cell.
    EXPECT_EQ(pairs(), pairsOf({{"From", "To"}}));
    EXPECT_EQ(table->columnWidth(0), 150) << "short contents: 150 pixels";
    EXPECT_EQ(StringMapControl::readPairs(stored(s)), pairsOf({{"From", "To"}}));
}

// The map is an ordered list of pairs, so the key "/a" may occur twice with different values. Only
// an empty key keeps a pair out of the setting; an empty value is stored as it is.
TEST_F(GridTest, StringMapLeavesOutEmptyKeysKeepsRepeatsAndEmptyValues) {
    StringMapControl kind;
    make(kind, QVariant::fromValue(pairsOf({{"/a", "/b"}, {"/c", "/d"}, {"/a", "/e"}})));
    ASSERT_EQ(table->rowCount(), 3);
    table->item(1, 0)->setText(QString());
    EXPECT_EQ(pairs(), pairsOf({{"/a", "/b"}, {"/a", "/e"}}));
    EXPECT_EQ(table->rowCount(), 3) << "the row stays in the table";
    // Because the row was kept, giving it a key again brings the pair back at its old place
    // between the two "/a" pairs.
    table->item(1, 0)->setText("/k");
    table->item(1, 1)->setText(QString());
    EXPECT_EQ(pairs(), pairsOf({{"/a", "/b"}, {"/k", ""}, {"/a", "/e"}}));
    // Texts with blanks and quotes survive the settings file.
    table->item(2, 1)->setText("/mnt/my \"shots\"/'x'");
    EXPECT_EQ(StringMapControl::readPairs(stored(s)),
              pairsOf({{"/a", "/b"}, {"/k", ""}, {"/a", "/mnt/my \"shots\"/'x'"}}));
}

TEST_F(GridTest, StringMapRemovesTheSelectedRowsAndWritesTheRest) {
    StringMapControl kind;
    make(kind, QVariant::fromValue(pairsOf({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}})));
    table->clearSelection();
    const int before = spy->count();
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(spy->count(), before + 1);
    EXPECT_EQ(table->rowCount(), 4);

    // Needed for rows 1 and 3 to be selected together. They hold the keys 2 and 4, so 1 and 3
    // remain; removing row 0 next leaves only 3.
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    selectRows({1, 3});
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(pairs(), pairsOf({{"1", "a"}, {"3", "c"}}));
    selectRows({0});
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(pairs(), pairsOf({{"3", "c"}}));
}

TEST_F(GridTest, StringMapColumnWidthFollowsLongKeysAndRefreshWritesNothing) {
    StringMapControl kind;
    make(kind, QVariant::fromValue(pairsOf({{QString(60, QLatin1Char('w')), "x"}})));
    QTest::mouseClick(add, Qt::LeftButton);
    // Measures the width the contents need in this font and style, so that no pixel count has to
    // be fixed here.
    table->resizeColumnToContents(0);
    const int contents = table->columnWidth(0);
    // The comparison below only means something if the long key needs more than the 150 pixels
    // given to short ones.
    ASSERT_GT(contents, 150);
    // Adding a row sets the column width again, and the result must equal the measured width and
    // not fall back to 150.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(table->columnWidth(0), contents);

    s->setValue(QVariant::fromValue(pairsOf({{"r", "s"}})), true);
    const int before = spy->count();
    kind.updateWidget(input, s);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "s");
    EXPECT_EQ(spy->count(), before);
    table->item(0, 1)->setText("t");
    EXPECT_EQ(pairs(), pairsOf({{"r", "t"}}));
}

// The number 42 cannot be read as pairs, so the table starts empty. The first added row then
// overwrites the number with a proper list of pairs.
TEST_F(GridTest, StringMapThatIsNotPairsShowsEmptyAndIsReplacedAtTheFirstChange) {
    StringMapControl kind;
    make(kind, QVariant(42));
    EXPECT_EQ(table->rowCount(), 0);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(pairs(), pairsOf({{"From", "To"}}));
}

TEST_F(GridTest, TableAddMakesARowOfTheConfiguredWidthInEditModeAndStoresIt) {
    TableControl kind;
    make(kind, QVariant::fromValue(type::Table()));
    // Set after the editor was built and still obeyed, so the column count is looked up when a row
    // is added.
    s->setKeyValue("columnCount", 3);
    EXPECT_EQ(table->columnCount(), 0);
    EXPECT_EQ(kind.labelAlignment(), Qt::AlignTop);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(rows(), (type::Table{{"", "", ""}}));
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(table->currentColumn(), 0);
    // Qt places an open cell editor inside the table's viewport, so a line edit found there means
    // that editing has begun.
    EXPECT_NE(table->viewport()->findChild<QLineEdit*>(), nullptr)
        << "the first new cell is being edited";
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(table->columnWidth(c), 50);
    }
    EXPECT_EQ(spy->count(), 1);

    table->item(0, 0)->setText("name");  // a committed edit
    table->item(0, 1)->setText(":=");
    table->item(0, 2)->setText("shot \"010\"");
    // One write from adding the row and one for each of the three cell edits.
    EXPECT_EQ(spy->count(), 4);
    EXPECT_EQ(stored(s).value<type::Table>(), (type::Table{{"name", ":=", "shot \"010\""}}));
}

// Two is the width used when neither the setting nor an existing row gives one.
TEST_F(GridTest, TableWithoutColumnCountAddsTwoCells) {
    TableControl kind;
    make(kind, QVariant::fromValue(type::Table()));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(rows(), (type::Table{{"", ""}}));
}

// The first row has two cells, so the table gets two columns: the "e" of the second row has no
// column to appear in, and the one-cell row "f" has no item in the second.
TEST_F(GridTest, TableShowsTheFirstRowsWidthAndRemovesSelectedRowsWithOneWrite) {
    TableControl kind;
    make(kind, QVariant::fromValue(type::Table{{"a", "b"}, {"c", "d", "e"}, {"f"}, {"g", "h"}}));
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->item(1, 1)->text(), "d");
    EXPECT_EQ(table->item(2, 1), nullptr) << "a short row leaves cells without items";
    EXPECT_EQ(spy->count(), 0);

    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->clearSelection();
    // Two cells of row 1 and one of row 3 are selected. Row 1 must be removed once, not once per
    // cell, or "f" would slide into its place and be lost too.
    table->item(1, 0)->setSelected(true);
    table->item(1, 1)->setSelected(true);
    table->item(3, 0)->setSelected(true);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(spy->count(), 1);
    // The short row is written back with its single cell and is not padded to the table's two
    // columns.
    EXPECT_EQ(rows(), (type::Table{{"a", "b"}, {"f"}}));
}

TEST_F(GridTest, TableRefreshShowsTheNewValueWithoutWriting) {
    TableControl kind;
    make(kind, QVariant::fromValue(type::Table{{"a", "b"}}));
    // Changed without an announcement, and with three columns in place of two, so the refresh has
    // to widen the table as well as refill it.
    s->setValue(QVariant::fromValue(type::Table{{"x", "y", "z"}, {"u", "v", "w"}}), true);
    kind.updateWidget(input, s);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(1, 2)->text(), "w");
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(table->signalsBlocked());
    EXPECT_EQ(vntest::failedCheck([&] { kind.updateWidget(nullptr, s); }), "Invalid widget");
    EXPECT_EQ(vntest::failedCheck([&] { kind.updateWidget(input, nullptr); }), "Invalid config");
}

TEST_F(GridTest, ReadOnlyGridDisablesTableAndButtons) {
    TableControl kind;
    // Made by hand because make() creates and builds in one step, which leaves no room to lock the
    // setting before its editor exists.
    auto locked = setting("RO", QVariant::fromValue(type::Table{{"a"}}));
    locked->setReadOnly(true);
    const EditorPair p = build(kind, locked);
    EXPECT_FALSE(p.first->isEnabled());
    // The buttons are checked as well as the table, since an enabled one could still add or remove
    // rows of a locked setting.
    for (QToolButton* b : p.first->findChildren<QToolButton*>()) {
        EXPECT_FALSE(b->isEnabled());
    }
    EXPECT_FALSE(p.first->findChild<QTableWidget*>()->isEnabled());
}

}  // namespace
