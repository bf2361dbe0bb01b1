/*
 * Presents the flags of a map as rows of check boxes with names. Both createWidget_ and
 * updateWidget_ pass the config's map to util::fillCheckRows, which makes the boxes and hands each
 * to a callback that connects it. From then on a toggle calls sync on the TableWidget, which
 * carries the states to the config. The two util functions also serve QVariantMapMapControl, which
 * passes a different callback and so writes in its own way.
 */
#include "ui/control/QVariantMapControl.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/PlainText.h"
#include "ui/widget/inputs/TableWidget.h"

namespace ui {
namespace control {

namespace {

// The connection ends when either the box or the input is destroyed, so boxes dropped by
// updateWidget_ need no disconnecting.
void wireDelayedWrite(QCheckBox* box, widget::TableWidget* input,
                      const std::shared_ptr<config::IConfig>& config) {
    QObject::connect(box, &QCheckBox::toggled, input, [input, config] { input->sync(config); });
}

}  // namespace

EditorPair QVariantMapControl::createWidget_(QWidget* parent,
                                             const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* frame = new QFrame(nullptr);
    frame->setMinimumHeight(100);
    frame->setMaximumHeight(350);
    auto* input = new widget::TableWidget(frame);
    input->hideAddRemoveRows();
    QTableWidget* table = input->tableWidget();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setMinimumSize(300, 50);

    const QVariantMap map = config->value().toMap();
    table->setColumnCount(2);
    // Counts all entries, flags or not, so there is a row for every box; rows left over stay empty
    // at the bottom.
    table->setRowCount(map.size());
    const int tallest = util::fillCheckRows(
        table, map, [input, config](QCheckBox* box) { wireDelayedWrite(box, input, config); });
    // Equal limits give all rows one height: a tallest widget of 20 makes rows of 22. With no box
    // the result is 0, and the header keeps its own limits instead of being squeezed to 2.
    if (tallest > 0) {
        table->verticalHeader()->setMinimumSectionSize(tallest + 2);
        table->verticalHeader()->setMaximumSectionSize(tallest + 2);
    }
    table->resizeColumnsToContents();

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* all = new QToolButton(frame);
    all->setText(QObject::tr("All"));
    auto* none = new QToolButton(frame);
    none->setText(QObject::tr("None"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(buttons);
    // sync runs for each box that changes and once more here. With three boxes, one of them
    // already checked, a click calls it three times; with all checked, once.
    QObject::connect(all, &QToolButton::released, input, [input, table, config] {
        util::setAll(table, true);
        input->sync(config);
    });
    QObject::connect(none, &QToolButton::released, input, [input, table, config] {
        util::setAll(table, false);
        input->sync(config);
    });
    return {frame, input};
}

void QVariantMapControl::updateWidget_(QWidget* widget,
                                       const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* input = qobject_cast<widget::TableWidget*>(widget);
    if (input == nullptr) {
        return;
    }
    // Silences the input only, not the boxes. Those cause no sync during the refill because
    // fillCheckRows sets their state before connecting them.
    const QSignalBlocker block(input);
    QTableWidget* table = input->tableWidget();
    table->clear();
    // The old boxes go with their rows, and every new box is connected afresh, so no toggle is
    // handled twice.
    table->setRowCount(0);
    const QVariantMap map = config->value().toMap();
    input->setColumns(2);
    input->setRows(map.size());
    util::fillCheckRows(table, map,
                        [input, config](QCheckBox* box) { wireDelayedWrite(box, input, config); });
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

namespace util {

void setAll(const QTableWidget* table, bool checked) {
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows of entries that are not flags have no cell widget; the cast then gives null and
        // they are skipped.
        if (auto* box = qobject_cast<QCheckBox*>(table->cellWidget(row, 0))) {
            box->setChecked(checked);
        }
    }
}

// The caller sets two columns and enough rows beforehand, as a cell widget needs an existing cell.
// The table takes ownership of the boxes and labels.
int fillCheckRows(QTableWidget* table, const QVariantMap& map,
                  const std::function<void(QCheckBox*)>& wire) {
    int row = 0;
    int tallest = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Skipping without advancing row keeps the boxes together. For a = true, b = 5, c = false,
        // a gets row 0, c gets row 1, and row 2 stays empty.
        if (it.value().type() != QVariant::Bool) {
            continue;
        }
        auto* box = new QCheckBox();
        box->setChecked(it.value().toBool());
        auto* label = new QLabel();
        ui::setPlainLabelText(*label, it.key());
        table->setCellWidget(row, 0, box);
        table->setCellWidget(row, 1, label);
        tallest = qMax(tallest, qMax(box->sizeHint().height(), label->sizeHint().height()));
        // Called after setChecked, which emits toggled for a flag that is true; connected earlier,
        // loading the map would already start a write.
        if (wire) {
            wire(box);
        }
        ++row;
    }
    return tallest;
}

}  // namespace util

}  // namespace control
}  // namespace ui
