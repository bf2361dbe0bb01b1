// The list and table inputs: entries and rows added and removed, the
// selection or the key and value map as the argument's value, linked copies.

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "InputTestSupport.h"
#include "config/MemoryConfig.h"
#include "image/IconUtil.h"
#include "plugin/PluginManager.h"
#include "ui/WidgetBuilder.h"
#include "ui/widget/inputs/ListWidget.h"
#include "ui/widget/inputs/TableWidget.h"

namespace {

using ui::widget::ListWidget;
using ui::widget::TableWidget;
using vntest::InputTest;

// Reads the entries from the inner Qt list in row order, so the tests compare what is shown,
// selected or not.
QStringList texts(const ListWidget& list) {
    QStringList result;
    for (int row = 0; row < list.count(); ++row) {
        result.append(list.listWidget()->item(row)->text());
    }
    return result;
}

// Returns null when there is no tool button of that name below the widget.
QToolButton* button(QWidget* widget, const char* name) {
    return widget->findChild<QToolButton*>(QLatin1String(name));
}

// The add and remove buttons carry the resource icons in the main window's
// text colour, whatever the application's palette says, at the standard
// button size.
TEST_F(InputTest, AddAndRemoveButtonsAreTintedInTheMainWindowsTextColour) {
    QMainWindow window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 200, 0));
    window.setPalette(palette);
    // The inputs take their icon colour from this window when they are built, so it has to be set
    // before they are.
    plugin::PluginManager::me()->setMainWindow(&window);
    const QColor text(0, 200, 0);
    // If the application's palette had the same green, the comparisons below could not tell the
    // two sources apart.
    ASSERT_NE(QApplication::palette().color(QPalette::WindowText), text);
    const auto picture = [](const QToolButton* b) {
        return b->icon().pixmap(b->iconSize()).toImage();
    };
    // Draws the same icon through the same helper on a spare button, so the images can be compared
    // pixel for pixel without a stored picture.
    const auto expected = [&](const char* icon, const QColor& colour) {
        QToolButton reference;
        image::buildButtonIcon(&reference, QString::fromLatin1(icon), QSize(22, 22), QSize(14, 14),
                               colour, colour);
        return picture(&reference);
    };
    ListWidget list(nullptr, true);
    TableWidget table(nullptr);
    for (QWidget* input : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&table)}) {
        for (const auto& [name, icon] :
             {std::pair{"addItemButton", "add.png"}, std::pair{"removeItemButton", "remove.png"}}) {
            SCOPED_TRACE(name);
            const QToolButton* b = button(input, name);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->size(), QSize(22, 22));
            EXPECT_EQ(b->iconSize(), QSize(14, 14));
            EXPECT_EQ(picture(b), expected(icon, text));
            // The counter-check: the same icon in the application's text colour must look
            // different, or a match above would prove nothing.
            EXPECT_NE(picture(b),
                      expected(icon, QApplication::palette().color(QPalette::WindowText)));
        }
    }
    // The manager outlives this test but the window does not, so its pointer must not stay behind.
    plugin::PluginManager::reset();
}

TEST_F(InputTest, ListDropsBlankEntriesAndEditsThroughItsButtons) {
    ListWidget list(nullptr, true);
    // Empty and space-only entries are left out alike: five go in, two remain.
    list.addItems({"a", "", "  ", "", "b"});
    EXPECT_EQ(texts(list), (QStringList{"a", "b"}));
    EXPECT_TRUE(list.listWidget()->item(0)->flags() & Qt::ItemIsEditable);
    list.show();
    QSignalSpy changes(&list, &ListWidget::valueChanged);

    // The new row is there at once, blank and waiting for its text, so the count is 3 while
    // nothing has been reported.
    QTest::mouseClick(button(&list, "addItemButton"), Qt::LeftButton);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(changes.count(), 0) << "an entry counts once its edit is committed";
    list.listWidget()->item(2)->setText("x");  // the committed edit
    EXPECT_EQ(texts(list), (QStringList{"a", "b", "x"}));
    EXPECT_EQ(changes.count(), 1);

    QTest::mouseClick(button(&list, "addItemButton"), Qt::LeftButton);
    // Committing only spaces takes the new row away again, yet still counts as a change, the
    // second one.
    list.listWidget()->item(3)->setText("   ");
    EXPECT_EQ(texts(list), (QStringList{"a", "b", "x"}));
    EXPECT_EQ(changes.count(), 2);

    // Nothing is selected now, so the remove button has no row to take.
    list.listWidget()->clearSelection();
    QTest::mouseClick(button(&list, "removeItemButton"), Qt::LeftButton);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(changes.count(), 3) << "the remove button reports also when it removed nothing";
    list.setSelection({"a", "x"});
    QTest::mouseClick(button(&list, "removeItemButton"), Qt::LeftButton);
    EXPECT_EQ(texts(list), (QStringList{"b"}));
}

TEST_F(InputTest, ListArgumentSelectsAndSplitsAtCommas) {
    // One entry contains a comma itself. As a default it arrives in a list and is matched whole;
    // the same words as text would be split into "a" and "b".
    auto arg = argument(QVariantMap{{"type", "list"},
                                    {"items", QStringList{"a", "b", "c", "a, b"}},
                                    {"default", QStringList{"a, b"}}});
    auto* list = qobject_cast<ListWidget*>(arg->widget());
    EXPECT_TRUE(list->findChild<QFrame*>("buttonFrame")->isHidden());
    EXPECT_EQ(list->selection(), (QStringList{"a, b"})) << "a default is not split";
    auto* w = arg->widget();
    // Text is split at the commas and the parts are trimmed, so "a,  c" selects two entries.
    // Giving the same selection again returns false, as nothing changes.
    EXPECT_TRUE(ui::WidgetBuilder::setValue("list", w, "a,  c", true));
    EXPECT_EQ(list->selection(), (QStringList{"a", "c"}));
    EXPECT_FALSE(ui::WidgetBuilder::setValue("list", w, "a, c", true));
    // With the flag off the selection is cleared, whatever the text names.
    EXPECT_TRUE(ui::WidgetBuilder::setValue("list", w, "a", false));
    EXPECT_EQ(list->selection(), QStringList());

    auto single = argument(QVariantMap{{"type", "list"},
                                       {"items", QStringList{"a", "b"}},
                                       {"default", QStringList{"a", "b"}},
                                       {"multi_select", false}});
    auto* one = qobject_cast<ListWidget*>(single->widget());
    EXPECT_EQ(one->selection().size(), 2) << "the default comes before the selection mode";
    // Single selection now applies. "a, b" is still split and its parts are selected in turn, so
    // the last one, b, is left.
    single->setStringValue("a", true);
    single->setStringValue("a, b", true);
    EXPECT_EQ(one->selection(), (QStringList{"b"}));
    // The list kind keeps the interface's configure, which does nothing.
    single->configure("items", QStringList{"z"});
    EXPECT_EQ(texts(*one), (QStringList{"a", "b"}));
}

TEST_F(InputTest, ListCopySelectsEntryForEntry) {
    auto arg = argument(QVariantMap{{"type", "list"}, {"items", QStringList{"a", "b", "c"}}});
    auto* own = qobject_cast<ListWidget*>(arg->widget());
    // The copy holds the same entries as the argument's own list, because a selection is carried
    // over entry by entry.
    ListWidget copy(nullptr, false);
    copy.addItems({"a", "b", "c"});
    arg->setLinkedWidget(&copy);
    QSignalSpy copyReports(&copy, &ListWidget::selectionChanged);
    copy.setSelection({"b", "c"});
    EXPECT_EQ(own->selection(), (QStringList{"b", "c"}));
    EXPECT_EQ(arg->stringValue(), "b, c");
    // Taken as a starting point, since the copy's own edit may report more than once; only reports
    // after it would be wrong.
    const int reportsOfTheEdit = copyReports.count();
    own->setSelection({"a"});
    EXPECT_EQ(copy.selection(), (QStringList{"a"}));
    EXPECT_EQ(copyReports.count(), reportsOfTheEdit)
        << "the copy reported a change it did not make";
    // The copy is a local object and is destroyed before the argument, so the link has to end
    // first.
    arg->unlinkWidget();
}

TEST_F(InputTest, TableShapesFromDimensionsAndDefaults) {
    auto plain = argument(QVariantMap{{"type", "table"}});
    auto* table = qobject_cast<TableWidget*>(plain->widget());
    // Without dimensions the table starts empty, with two columns titled Key and Value.
    EXPECT_EQ(table->rows(), 0);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->tableWidget()->horizontalHeaderItem(0)->text(), "Key");

    // Dimensions are rows first, then columns. No header items are set for them, so Qt draws its
    // own column numbers.
    auto sized = argument(QVariantMap{{"type", "table"}, {"dimensions", QVariantList{3, 4}}});
    auto* grid = qobject_cast<TableWidget*>(sized->widget());
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->columns(), 4);
    EXPECT_EQ(grid->tableWidget()->horizontalHeaderItem(0), nullptr) << "numbered headers";

    // Bad dimensions fail while the argument is being configured, and the message names the
    // argument, here "grid".
    EXPECT_EQ(vntest::failedCheck([&] {
                  argument(QVariantMap{{"type", "table"}, {"dimensions", 3}}, "grid");
              }),
              "'dimensions' parameter in 'grid' must be a list");
    EXPECT_EQ(
        vntest::failedCheck([&] {
            argument(QVariantMap{{"type", "table"}, {"dimensions", QVariantList{1, 2, 3}}}, "grid");
        }),
        "'dimensions' parameter in 'grid' must be a list of size 2");

    auto filled = argument(QVariantMap{{"type", "table"},
                                       {"dimensions", QVariantList{5, 4}},
                                       {"default", QVariantMap{{"b", 2}, {"a", "x"}}}});
    auto* rows = qobject_cast<TableWidget*>(filled->widget());
    // The default replaces the 5 by 4 shape with one row per key. The rows come in key order, a
    // before b, and the number 2 becomes the text "2".
    EXPECT_EQ(rows->value(), (type::Table{{"a", "x"}, {"b", "2"}}));
    EXPECT_EQ(filled->stringValue(), "{'a':'x', 'b':'2'}");
}

TEST_F(InputTest, TableValueTextAndButtons) {
    auto arg = argument(QVariantMap{{"type", "table"}});
    auto* table = qobject_cast<TableWidget*>(arg->widget());
    // The longest row sets the width, so three columns. The map takes only the first two cells of
    // a row, which drops "z", and for the repeated key "k" the lower row wins with "2".
    table->setValue({{"k", "1"}, {"k", "2"}, {"x", "y", "z"}});
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(arg->value().toMap(), (QVariantMap{{"k", "2"}, {"x", "y"}}));
    // Still three entries: here the repeated key is not merged.
    EXPECT_EQ(table->asStringMap().size(), 3);

    // Text in: dictionaries of both producers; anything else is reported.
    EXPECT_FALSE(ui::WidgetBuilder::setValue("table", table, "{\"b\": true, \"a\": 1.5}", true));
    EXPECT_EQ(table->value(), (type::Table{{"a", "1.5"}, {"b", "true"}}));
    EXPECT_FALSE(ui::WidgetBuilder::setValue("table", table, "", true));
    EXPECT_EQ(table->rows(), 0);
    // Emptying the table also brings back the two titled columns after the three set above.
    EXPECT_EQ(table->tableWidget()->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_FALSE(ui::WidgetBuilder::setValue("table", table, "[1, 2]", true));
    EXPECT_EQ(table->rows(), 0);

    table->setValue({{"a", "1"}, {"b", "2"}});
    table->show();
    QSignalSpy changes(table, &TableWidget::valueChanged);
    // Leaves no current cell, which makes the add button insert at the top.
    table->tableWidget()->setCurrentCell(-1, -1);
    QTest::mouseClick(button(table, "addItemButton"), Qt::LeftButton);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->value().first(), (QVector<QString>{"", ""})) << "inserted at the top";
    EXPECT_EQ(arg->value().toMap().value(""), QVariant(""));
    // After the insertion at the top, row 2 is the one that holds "b".
    table->tableWidget()->setCurrentCell(2, 0);
    QTest::mouseClick(button(table, "removeItemButton"), Qt::LeftButton);
    EXPECT_EQ(table->value(), (type::Table{{"", ""}, {"a", "1"}}));
    // The add and the remove click together have reported one change.
    EXPECT_EQ(changes.count(), 1);

    table->tableWidget()->item(1, 1)->setText("9");  // a user's edit
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(arg->stringValue(), "{'':'', 'a':'9'}");
}

// Text put into a table is placed cell by cell with the table's signals on,
// whatever the flag and the current content say, and never reported as a
// change: the argument hears of each cell, and a linked copy follows through
// the link, not through the argument.
TEST_F(InputTest, TableTextIsPlacedCellByCellAndReportsNoChange) {
    auto arg = argument(QVariantMap{{"type", "table"}});
    auto* table = qobject_cast<TableWidget*>(arg->widget());
    // The table is put on a page at the back of the stack, to show that placing text does not
    // bring that page to the front.
    QStackedWidget stack;
    auto* front = new QWidget;
    auto* page = new TableWidget(nullptr);
    stack.addWidget(front);
    stack.addWidget(page);
    table->setParent(page);
    QSignalSpy cells(table, &TableWidget::valueChanged);
    QSignalSpy updates(arg.get(), &plugin::Argument::updated);
    // A text, the flag passed with it, the rows expected, and the number of cell signals: two for
    // each row.
    struct Case {
        const char* text;
        bool present;
        type::Table rows;
        int cellsPlaced;
    };
    const Case cases[] = {
        {"{'b':'2', 'a':'1'}", true, {{"a", "1"}, {"b", "2"}}, 4},
        {"{'b':'2', 'a':'1'}", true, {{"a", "1"}, {"b", "2"}}, 4},  // the same again
        {"{'k':'v'}", false, {{"k", "v"}}, 2},                      // the flag is not read
        {"", true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both spies are emptied for each case, so that the counts belong to one call.
        cells.clear();
        updates.clear();
        EXPECT_FALSE(ui::WidgetBuilder::setValue("table", table, c.text, c.present));
        EXPECT_EQ(table->value(), c.rows);
        EXPECT_EQ(cells.count(), c.cellsPlaced);
        EXPECT_EQ(updates.count(), c.cellsPlaced);
        if (c.cellsPlaced > 0 && !cells.isEmpty()) {
            // Each signal carries the table as it stands at that moment, so only the last is sure
            // to show the complete rows.
            EXPECT_EQ(cells.last().first().value<type::Table>(), c.rows);
        }
        EXPECT_EQ(stack.currentWidget(), front) << "no page is brought forward";
    }
    EXPECT_EQ(table->tableWidget()->horizontalHeaderItem(0)->text(), "Key");

    // Through the argument with a linked copy: the copy follows the table.
    TableWidget copy(nullptr);
    arg->setLinkedWidget(&copy);
    // Setting the text on the argument fills its own table, and the link brings the same rows to
    // the copy.
    arg->setStringValue("{'z':'26', 'y':'25'}", true);
    EXPECT_EQ(table->value(), (type::Table{{"y", "25"}, {"z", "26"}}));
    EXPECT_EQ(copy.value(), (type::Table{{"y", "25"}, {"z", "26"}}));
    // An edit in the copy comes back to it in key order.
    copy.tableWidget()->item(1, 0)->setText("a");
    // Row 1 was z with 26. Renamed to "a" it sorts ahead of y, so both tables now show it first.
    EXPECT_EQ(table->value(), (type::Table{{"a", "26"}, {"y", "25"}}));
    EXPECT_EQ(copy.value(), (type::Table{{"a", "26"}, {"y", "25"}}));
    arg->unlinkWidget();
    // Takes the table off the page again: the stack is destroyed at the end of the test and would
    // delete it as a child, while the argument still refers to it.
    table->setParent(nullptr);
}

TEST_F(InputTest, ATableSetAgainFromItsOwnCellChangeEndsWithTheLastValue) {
    // A plug-in's update function that sets its own table again for every
    // placed cell: the nested value is placed, and nothing goes on for ever.
    auto arg = argument(QVariantMap{{"type", "table"}});
    auto* table = qobject_cast<TableWidget*>(arg->widget());
    int answers = 0;
    // Each answer sets the table from inside its own signal. The nested call places two cells
    // itself, and if those were answered as well the calls would never end.
    const auto answer = QObject::connect(table, &TableWidget::valueChanged, table, [&] {
        if (++answers > 100) {
            return;  // bound for a failing run: the count below tells it
        }
        ui::WidgetBuilder::setValue("table", table, "{'x':'1'}", true);
    });
    ui::WidgetBuilder::setValue("table", table, "{'b':'2', 'a':'1'}", true);
    QObject::disconnect(answer);
    // The outer text has two rows of two cells, so four signals at most may be answered.
    EXPECT_LE(answers, 4) << "one answer per cell of the outer value";
    // The outer call must not write its remaining cells over the nested value once control comes
    // back to it.
    EXPECT_EQ(table->value(), (type::Table{{"x", "1"}}));
}

TEST_F(InputTest, TableCopyFollowsTheArgument) {
    auto arg = argument(QVariantMap{{"type", "table"}, {"default", QVariantMap{{"a", "1"}}}});
    auto* own = qobject_cast<TableWidget*>(arg->widget());
    TableWidget copy(nullptr);
    // Linking fills the copy at once from the argument's table, before any edit.
    arg->setLinkedWidget(&copy);
    EXPECT_EQ(copy.value(), (type::Table{{"a", "1"}}));
    // Edits are then carried both ways: a value changed in the copy reaches the table, and a key
    // changed in the table reaches the copy.
    copy.tableWidget()->item(0, 1)->setText("2");
    EXPECT_EQ(own->value(), (type::Table{{"a", "2"}}));
    own->tableWidget()->item(0, 0)->setText("b");
    EXPECT_EQ(copy.value(), (type::Table{{"b", "2"}}));
    arg->unlinkWidget();
}

TEST_F(InputTest, CheckListWritesOncePerBurst) {
    TableWidget table(nullptr);
    table.setDimensions(3, 2);
    // The label "one" stands in rows 0 and 2, with only row 0 ticked, so the written map shows
    // which of the two rows counts.
    const char* labels[] = {"one", "two", "one"};
    for (int row = 0; row < 3; ++row) {
        auto* check = new QCheckBox;
        check->setChecked(row == 0);
        // The table takes ownership of both cell widgets, so nothing here deletes them.
        table.tableWidget()->setCellWidget(row, 0, check);
        table.tableWidget()->setCellWidget(row, 1, new QLabel(labels[row]));
    }
    type::ConfigDetail detailA{QStringLiteral("UI"),
                               QStringLiteral("T"),
                               QStringLiteral("UI_TEST_A"),
                               QStringLiteral("a"),
                               QString(),
                               QVariantMap(),
                               0,
                               false};
    // The same description under another key, so that the two settings are told apart only by
    // where the write lands.
    type::ConfigDetail detailB = detailA;
    detailB.key = QStringLiteral("UI_TEST_B");
    auto first = std::make_shared<config::pack::MemoryConfig>(detailA);
    auto second = std::make_shared<config::pack::MemoryConfig>(detailB);
    QSignalSpy firstWrites(first.get(), &config::IConfig::valueChanged);
    QSignalSpy secondWrites(second.get(), &config::IConfig::valueChanged);
    // The calls only ask for a write, which happens later from the event loop. Of three requests
    // in a row only the last target, `second`, is written, and only once.
    table.sync(first);
    table.sync(first);
    table.sync(second);
    // Runs the event loop until the write arrives, for five seconds at most. The count for `first`
    // is read after it, since before it a late write could not be ruled out.
    ASSERT_TRUE(secondWrites.wait(5000));
    EXPECT_EQ(firstWrites.count(), 0);
    EXPECT_EQ(secondWrites.count(), 1);
    // Row 0 gives "one" true and row 2 then overwrites it with false, so three rows become two
    // entries.
    EXPECT_EQ(second->value().toMap(), (QVariantMap{{"one", false}, {"two", false}}))
        << "a label met twice keeps the lower row's state";
}

}  // namespace
