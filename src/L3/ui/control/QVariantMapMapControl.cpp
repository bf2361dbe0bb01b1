/*
 * Shows the flag entries of a map as check boxes and stores each toggle immediately. The local
 * fill, used for both building and refreshing, sizes the table and lets util::fillCheckRows create
 * the boxes, with wireImmediateWrite as the callback. On a toggle, the table's states and the
 * config's current value go through TableWidget::checkStates, and the result is written back.
 */
#include "ui/control/QVariantMapMapControl.h"

#include <QCheckBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/IConfig.h"
#include "exception/Assert.h"
#include "ui/control/QVariantMapControl.h"
#include "ui/widget/inputs/TableWidget.h"

namespace ui {
namespace control {

namespace {

void wireImmediateWrite(QCheckBox* box, QTableWidget* table,
                        const std::shared_ptr<config::IConfig>& config) {
    QObject::connect(box, &QCheckBox::toggled, table, [table, config] {
        // The value is read from the config at each toggle, not kept from when the table was
        // filled, so the result builds on what the config holds now.
        config->setValue(widget::TableWidget::checkStates(table, config->value()), false);
    });
}

void fill(QTableWidget* table, const QVariantMap& map,
          const std::shared_ptr<config::IConfig>& config) {
    table->setColumnCount(2);
    // One row per entry of any kind. A map with two flags and three nested maps gets five rows, of
    // which the last three stay without widgets.
    table->setRowCount(map.size());
    util::fillCheckRows(
        table, map, [table, config](QCheckBox* box) { wireImmediateWrite(box, table, config); });
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
}

}  // namespace

EditorPair QVariantMapMapControl::createWidget_(QWidget* parent,
                                                const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(parent != nullptr, QStringLiteral("Invalid parent widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    auto* frame = new QFrame(nullptr);
    // The limits are nested: the table may be 120 high, the input around it 150 and the frame 200,
    // which leaves up to 50 for the buttons.
    frame->setMaximumSize(600, 200);
    auto* input = new widget::TableWidget(frame);
    input->hideAddRemoveRows();
    input->setMaximumSize(600, 150);
    QTableWidget* table = input->tableWidget();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setMaximumSize(600, 120);

    const QVariantMap map = config->value().toMap();
    qDebug() << "Map is" << map;
    fill(table, map, config);

    auto* layout = new QVBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(input);
    auto* buttons = new QHBoxLayout();
    auto* all = new QToolButton(frame);
    all->setText(QObject::tr("All"));
    auto* none = new QToolButton(frame);
    none->setText(QObject::tr("None"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addLayout(buttons);
    // No write is needed here, because each box that changes writes through its own connection.
    // With five boxes, two of them checked, "All" writes three times and "None" twice.
    QObject::connect(all, &QToolButton::released, table, [table] { util::setAll(table, true); });
    QObject::connect(none, &QToolButton::released, table, [table] { util::setAll(table, false); });
    return {frame, input};
}

void QVariantMapMapControl::updateWidget_(QWidget* widget,
                                          const std::shared_ptr<config::IConfig>& config) {
    VN_ASSERT(widget != nullptr, QStringLiteral("Invalid widget"));
    VN_ASSERT(config != nullptr, QStringLiteral("Invalid config"));
    qDebug() << "Updating map map" << config->value();
    auto* input = qobject_cast<widget::TableWidget*>(widget);
    if (input == nullptr) {
        return;
    }
    QTableWidget* table = input->tableWidget();
    // Covers signals sent by the table. The boxes are separate senders and stay quiet because they
    // are connected only after their state is set.
    const QSignalBlocker block(table);
    table->clear();
    // Starting again from no rows ensures that a row which held a box before, but now belongs to a
    // nested map, does not keep the old box for setAll to find.
    table->setRowCount(0);
    fill(table, config->value().toMap(), config);
}

}  // namespace control
}  // namespace ui
