/*
 * Edits a table of texts cell by cell. The value is read by readTable and laid out by
 * setTableData, both through fill, which building and refreshing share; storeTableSettings turns
 * the cells back into rows and writes them all at once. Edits, added rows and removed rows all end
 * in that write. Since placing an item emits itemChanged, fill runs either before that signal is
 * connected or with the table's signals blocked.
 */
#include "ui/control/TableControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "type/ValueTypes.h"
#include "ui/control/EditorSupport.h"
#include "ui/widget/inputs/TableWidget.h"

namespace ui {
namespace control {
namespace util {
namespace {

/// Fills the table: one row per row of the value, as many columns as its
/// first row has cells; cells beyond those are not shown.
int setTableData(QTableWidget* table, const type::Table& value) {
    table->setRowCount(value.size());
    // An empty value has no first row to ask, so the table then gets no columns at all; the add
    // button sets them later.
    const int columns = value.isEmpty() ? 0 : value.first().size();
    table->setColumnCount(columns);
    for (int row = 0; row < value.size(); ++row) {
        // Rows may differ in length. With two columns, a row of three cells shows its first two,
        // and a row of one cell leaves the second without an item, which storeTableSettings skips,
        // so that row is stored with one cell again.
        const int cells = qMin(columns, value.at(row).size());
        for (int column = 0; column < cells; ++column) {
            table->setItem(row, column, new QTableWidgetItem(value.at(row).at(column)));
        }
    }
    return columns;
}

/// Writes the table row by row; a cell without item adds nothing, so its
/// row comes out shorter.
void storeTableSettings(const std::shared_ptr<config::IConfig>& config, const QTableWidget* table) {
    // StringMapControl.cpp defines a function of the same name and parameters in the same util
    // namespace; the unnamed namespace around this one keeps the two from clashing at link time.
    type::Table value;
    for (int row = 0; row < table->rowCount(); ++row) {
        QVector<QString> cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (const QTableWidgetItem* item = table->item(row, column)) {
                cells.append(item->data(Qt::DisplayRole).toString());
            }
        }
        // A row without any items is still stored, as an empty row, so the number and order of
        // rows are kept.
        value.append(cells);
    }
    config->setValue(QVariant::fromValue(value), false);
}

}  // namespace
}  // namespace util

namespace {

type::Table readTable(const QVariant& value) {
    const int id = qMetaTypeId<type::Table>();
    if (value.userType() == id) {
        return value.value<type::Table>();
    }
    // convert works in place, hence the copy. What is invalid or cannot be converted becomes an
    // empty table.
    QVariant copy = value;
    if (copy.isValid() && copy.convert(id)) {
        return copy.value<type::Table>();
    }
    return type::Table();
}

int newRowColumns(const std::shared_ptr<config::IConfig>& config) {
    const int count = config->keyValue(QStringLiteral("columnCount")).toInt();
    // A missing or non-numeric "columnCount" reads as 0 and gives two columns; a count of 3 gives
    // three.
    return count == 0 ? 2 : count;
}

void fill(QTableWidget* table, const std::shared_ptr<config::IConfig>& config) {
    util::setTableData(table, readTable(config->value()));
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

}  // namespace

EditorPair TableControl::createWidget_(QWidget* /*parent*/,
                                       const std::shared_ptr<config::IConfig>& config) {
    auto* frame = new QFrame(nullptr);
    auto* input = new widget::TableWidget(frame);
    // The table goes into the frame's own layout, and input is returned so that updateWidget_ can
    // find the table through it.
    QTableWidget* table = support::takeTable(input);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setMinimumSize(300, 200);
    table->horizontalHeader()->setStretchLastSection(true);
    fill(table, config);

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout();
    QToolButton* add = support::makeIconButton(frame, QStringLiteral("add.png"));
    add->setText(QStringLiteral("+"));
    QToolButton* remove = support::makeIconButton(frame, QStringLiteral("remove.png"));
    remove->setText(QStringLiteral("-"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(buttons);

    QObject::connect(add, &QToolButton::released, table, [table, config] {
        // Taken before the table grows, so it is the index of the new last row, used below for
        // placing the items and opening the editor.
        const int row = table->rowCount();
        const int columns = newRowColumns(config);
        {
            // One write for the whole new row, below.
            const QSignalBlocker block(table);
            table->setRowCount(row + 1);
            // Must precede placing the items: a table filled from an empty value still has no
            // columns.
            table->setColumnCount(columns);
            // Every cell gets an item, because storeTableSettings passes over cells without one: a
            // new row of two columns is stored as two empty texts, not as an empty row. The editor
            // opened below needs the first item too.
            for (int column = 0; column < columns; ++column) {
                table->setItem(row, column, new QTableWidgetItem());
            }
        }
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
        // Columns sized to empty cells come out narrow, so widths below 50 are raised: 20 becomes
        // 50, 80 stays.
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->columnWidth(column) < 50) {
                table->setColumnWidth(column, 50);
            }
        }
        table->setCurrentCell(row, 0);
        table->editItem(table->item(row, 0));
        // Stores the row while its first cell is still open for editing. Text entered there
        // arrives later through itemChanged and is written then, as the blocker ended with its
        // scope.
        util::storeTableSettings(config, table);
    });
    QObject::connect(remove, &QToolButton::released, table, [table, config] {
        QList<int> rows;
        for (const QTableWidgetItem* item : table->selectedItems()) {
            // Several selected cells may share a row, which must be removed only once. Cells in
            // rows 1, 1 and 3 give rows 1 and 3, removed as 3 and then 1 so that the first removal
            // does not shift the second.
            if (!rows.contains(item->row())) {
                rows.append(item->row());
            }
        }
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            table->removeRow(row);
        }
        // itemChanged does not report removed rows, so they are stored here.
        util::storeTableSettings(config, table);
    });
    QObject::connect(table, &QTableWidget::itemChanged, table,
                     [table, config] { util::storeTableSettings(config, table); });
    return {frame, input};
}

void TableControl::updateWidget_(QWidget* widget, const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* input = qobject_cast<widget::TableWidget*>(widget);
    if (input == nullptr) {
        return;
    }
    QTableWidget* table = input->tableWidget();
    const QSignalBlocker block(table);
    // clear drops the items but keeps the row and column counts; setTableData then sets both to
    // fit the new value.
    table->clear();
    fill(table, config);
}

}  // namespace control
}  // namespace ui
