/*
 * Edits a list of text pairs in a two-column table. readPairs turns the config's value into pairs
 * and fill puts them into cells; in the other direction util::storeTableSettings gathers all rows
 * and writes them as one value. Every itemChanged leads to such a write, and placing an item emits
 * that signal too. Filling is therefore done before the connection is made, in createWidget_, or
 * under a signal blocker, in updateWidget_.
 */
#include "ui/control/StringMapControl.h"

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
#include "ui/control/EditorSupport.h"
#include "ui/widget/inputs/TableWidget.h"

namespace ui {
namespace control {

namespace {

void fill(QTableWidget* table, const StringMap& pairs) {
    table->setColumnCount(2);
    table->setRowCount(pairs.size());
    for (int row = 0; row < pairs.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(pairs.at(row).first));
        table->setItem(row, 1, new QTableWidgetItem(pairs.at(row).second));
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

}  // namespace

StringMap StringMapControl::readPairs(const QVariant& value) {
    const int id = qMetaTypeId<StringMap>();
    if (value.userType() == id) {
        return value.value<StringMap>();
    }
    // convert changes the variant it is called on, so it works on a copy. An invalid value or a
    // failed conversion gives an empty list, and the editor then starts without rows.
    QVariant copy = value;
    if (copy.isValid() && copy.convert(id)) {
        return copy.value<StringMap>();
    }
    return StringMap();
}

EditorPair StringMapControl::createWidget_(QWidget* /*parent*/,
                                           const std::shared_ptr<config::IConfig>& config) {
    auto* frame = new QFrame(nullptr);
    auto* input = new widget::TableWidget(frame);
    // The table is laid out directly in the frame further down, while input is still returned:
    // updateWidget_ reaches the table through input->tableWidget().
    QTableWidget* table = support::takeTable(input);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setMinimumSize(300, 200);
    table->horizontalHeader()->setStretchLastSection(true);
    fill(table, readPairs(config->value()));

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout();
    QToolButton* add = support::makeIconButton(frame, QStringLiteral("add.png"));
    QToolButton* remove = support::makeIconButton(frame, QStringLiteral("remove.png"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(buttons);

    QObject::connect(add, &QToolButton::released, table, [table, config] {
        const int row = table->rowCount();
        table->insertRow(row);
        // Signals are live here, so each item placed already writes the table: first the pair
        // "From" with an empty value, then "From" and "To". The call at the end stores the
        // finished row.
        table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("From")));
        table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("To")));
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
        // Widens the key column to at least 150: a width of 90 becomes 150, one of 210 stays. The
        // last column stretches over the rest.
        table->setColumnWidth(0, qMax(table->columnWidth(0), 150));
        util::storeTableSettings(config, table);
    });
    QObject::connect(remove, &QToolButton::released, table, [table, config] {
        // Going from the bottom up keeps the remaining row numbers valid. With rows 1 and 3
        // selected, removing 1 first would turn row 3 into row 2.
        for (int row : support::selectedRowsDescending(table)) {
            table->removeRow(row);
        }
        // Removing rows emits no itemChanged, so the write has to be made here.
        util::storeTableSettings(config, table);
    });
    QObject::connect(table, &QTableWidget::itemChanged, table,
                     [table, config] { util::storeTableSettings(config, table); });
    return {frame, input};
}

void StringMapControl::updateWidget_(QWidget* widget,
                                     const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* input = qobject_cast<widget::TableWidget*>(widget);
    if (input == nullptr) {
        return;
    }
    QTableWidget* table = input->tableWidget();
    // Without this, the first cell placed would write a half-filled table. Reloading (a, 1) and
    // (b, 2) would at once overwrite the setting with the single pair of a and an empty value.
    const QSignalBlocker block(table);
    table->clear();
    table->setRowCount(0);
    fill(table, readPairs(config->value()));
}

namespace util {

void storeTableSettings(const std::shared_ptr<config::IConfig>& config, const QTableWidget* table) {
    auto text = [table](int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->data(Qt::DisplayRole).toString() : QString();
    };
    StringMap pairs;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString key = text(row, 0);
        // Repeated keys are kept. Rows (a, 1), (empty, 2) and (a, empty) are stored as (a, 1) and
        // (a, empty); the row without a key stays visible until the next reload.
        if (!key.isEmpty()) {
            pairs.append(qMakePair(key, text(row, 1)));
        }
    }
    config->setValue(QVariant::fromValue(pairs), false);
}

}  // namespace util

}  // namespace control
}  // namespace ui
