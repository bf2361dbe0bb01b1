/*
 * Shows a grid of texts whose content lives only in the QTableWidget; value() reads it out and
 * setValue() replaces it whole. Cell changes and the remove button send valueChanged with a fresh
 * copy of the table. A second use is as a check list with cell widgets in place of text items:
 * there sync() notes the target setting and starts a timer, and syncValues writes the check states
 * when the timer runs out or flushSync is called.
 */
#include "ui/widget/inputs/TableWidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QTableWidget>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/widget/basics/ButtonIcons.h"
#include "ui_TableWidget.h"

namespace ui {
namespace widget {

namespace {
const QString kSource = QStringLiteral("src/L3/ui/widget/tableWidgetFactory");
// Long enough to gather a burst of clicks into one write.
constexpr int kSyncDelayMs = 250;
}  // namespace

TableWidget::TableWidget(QWidget* parent) : Widget(parent), form_(new Ui_TableWidget) {
    form_->setupUi(this);
    syncTimer_.setSingleShot(true);
    connect(&syncTimer_, &QTimer::timeout, this, &TableWidget::syncValues);
    QTableWidget* table = form_->tableWidget;
    table->setContextMenuPolicy(Qt::NoContextMenu);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->show();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(form_->addItemButton, &QToolButton::released, form_->addItemButton, [table] {
        const int current = table->currentRow();
        // The new row goes below the current one, or to the top when no row is current. It has no
        // items yet, so valueChanged waits until a cell is filled in.
        table->insertRow(current < 0 ? 0 : current + 1);
    });
    connect(form_->removeItemButton, &QToolButton::released, form_->removeItemButton,
            [this, table] {
                const int current = table->currentRow();
                if (current >= 0) {
                    table->removeRow(current);
                }
                // Removing a row sends no cellChanged, so the change has to be announced here.
                emit valueChanged(value());
            });
    // QTableWidget sends cellChanged for items placed by code too, so setValue leads to one
    // valueChanged for each cell it places.
    connect(table, &QTableWidget::cellChanged, this, [this] { emit valueChanged(value()); });
    support::decorateAddRemoveButton(form_->addItemButton, QStringLiteral("add.png"));
    support::decorateAddRemoveButton(form_->removeItemButton, QStringLiteral("remove.png"));
    stretchLastColumn();
}

// Frees the form's struct of pointers; the controls themselves are children of this widget and go
// with it. A write still waiting for the timer is dropped with the timer, so call flushSync first
// if it matters.
TableWidget::~TableWidget() {
    delete form_;
}

QTableWidget* TableWidget::tableWidget() const {
    return form_->tableWidget;
}

int TableWidget::rows() const {
    return form_->tableWidget->rowCount();
}

int TableWidget::columns() const {
    return form_->tableWidget->columnCount();
}

void TableWidget::stretchLastColumn() {
    form_->tableWidget->horizontalHeader()->setStretchLastSection(true);
}

void TableWidget::setRows(int rows) {
    form_->tableWidget->setRowCount(qMax(0, rows));
    stretchLastColumn();
}

void TableWidget::setColumns(int columns) {
    QTableWidget* table = form_->tableWidget;
    table->setColumnCount(qMax(0, columns));
    // The resize mode is set per column, so it has to follow the new column count.
    for (int column = 0; column < table->columnCount(); ++column) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
    }
    if (columns == 2) {
        table->setHorizontalHeaderLabels({tr("Key"), tr("Value")});
    }
    stretchLastColumn();
}

void TableWidget::setDimensions(int rows, int columns) {
    setRows(rows);
    setColumns(columns);
    stretchLastColumn();
}

// A cell that was never filled has no item and reads as an empty text. So each row has exactly
// columnCount() cells, and asStringMap may use at(0) and at(1) once it has checked the column
// count.
type::Table TableWidget::value() const {
    const QTableWidget* table = form_->tableWidget;
    type::Table result;
    result.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        QVector<QString> cells;
        cells.reserve(table->columnCount());
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            cells.append(item ? item->data(Qt::DisplayRole).toString() : QString());
        }
        result.append(cells);
    }
    return result;
}

void TableWidget::setValue(const type::Table& value) {
    QTableWidget* table = form_->tableWidget;
    // Clears the header labels along with the cells, which is why they are set again below.
    table->clear();
    table->setRowCount(0);
    // Two columns are the minimum even for an empty table, and they must exist before their labels
    // can be set.
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("Key"), tr("Value")});
    if (!value.isEmpty()) {
        // Rows may differ in length, and the longest sets the column count: rows of 1 and 3 cells
        // give 3 columns, with the missing cells left without items.
        int widest = 2;
        for (const QVector<QString>& row : value) {
            widest = qMax(widest, row.size());
        }
        table->setRowCount(value.size());
        table->setColumnCount(widest);
        for (int row = 0; row < value.size(); ++row) {
            for (int column = 0; column < value.at(row).size(); ++column) {
                table->setItem(row, column, new QTableWidgetItem(value.at(row).at(column)));
            }
        }
    }
    stretchLastColumn();
}

// Keeps the order of the table and repeated keys, since the result is a list of pairs. Columns
// after the second are ignored.
StringMap TableWidget::asStringMap() const {
    StringMap pairs;
    if (columns() < 2) {
        return pairs;
    }
    for (const QVector<QString>& row : value()) {
        pairs.append(qMakePair(row.at(0), row.at(1)));
    }
    return pairs;
}

// Rows come out sorted by key, the order in which QVariantMap is walked.
void TableWidget::setAsVariantMap(const QVariantMap& map) {
    type::Table rows;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        rows.append({it.key(), it.value().toString()});
    }
    setValue(rows);
}

void TableWidget::hideAddRemoveRows() {
    form_->addItemButton->hide();
    form_->removeItemButton->hide();
    // A spacer cannot be hidden, so it is shrunk to nothing; the layout notices this only after
    // invalidate().
    form_->horizontalSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    form_->horizontalLayout->invalidate();
}

// Each call restarts the wait, and the last setting given is the one written: calls at 0, 100 and
// 200 ms lead to one write at about 450 ms.
void TableWidget::sync(std::shared_ptr<config::IConfig> setting) {
    syncTimer_.stop();
    syncSetting_ = std::move(setting);
    syncTimer_.start(kSyncDelayMs);
}

void TableWidget::flushSync() {
    if (syncTimer_.isActive()) {
        // Stopped first, so that the timer does not write the same states a second time.
        syncTimer_.stop();
        syncValues();
    }
}

// Flags in `current` are dropped and built again from the rows, so a flag without a row
// disappears. With current {a: true, b: false, n: 5} and a single unticked row "a", the result is
// {a: false, n: 5}.
QVariantMap TableWidget::checkStates(const QTableWidget* table, const QVariant& current) {
    QVariantMap states;
    const QVariantMap kept = current.toMap();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        if (it.value().type() != QVariant::Bool) {
            states.insert(it.key(), it.value());
        }
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* check = qobject_cast<const QCheckBox*>(table->cellWidget(row, 0));
        const auto* label = qobject_cast<const QLabel*>(table->cellWidget(row, 1));
        if (check != nullptr && label != nullptr) {
            states.insert(label->text(), check->isChecked());
        }
    }
    return states;
}

void TableWidget::syncValues() {
    // The slot is public and may run before sync() has given a setting.
    if (!syncSetting_) {
        return;
    }
    // The setting's value is read now and not when sync() was called, so entries that are not
    // flags are kept in their latest state.
    syncSetting_->setValue(checkStates(form_->tableWidget, syncSetting_->value()), false);
}

namespace util {

void syncTables(const TableWidget* source, TableWidget* destination) {
    exception::zavAssert(source != nullptr, kSource, __LINE__,
                         QStringLiteral("Invalid source table passed to syncTables"));
    exception::zavAssert(destination != nullptr, kSource, __LINE__,
                         QStringLiteral("Invalid destination table passed to syncTables"));
    destination->setValue(source->value());
}

}  // namespace util

}  // namespace widget
}  // namespace ui
