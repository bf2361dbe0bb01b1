/*
 * Helpers for editors that show a table with icon buttons: they make a button, free a wrapped
 * table for another layout, and list selected rows.
 */
#include "ui/control/EditorSupport.h"

#include <QItemSelectionModel>
#include <QLayout>
#include <QMainWindow>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

#include "bridge/WindowRegistry.h"
#include "ui/widget/basics/ButtonIcons.h"
#include "ui/widget/inputs/TableWidget.h"

namespace ui {
namespace control {
namespace support {

QToolButton* makeIconButton(QWidget* parent, const QString& iconName) {
    auto* button = new QToolButton(parent);
    // Takes the part before the first dot: "add.png" gives "addButton".
    button->setObjectName(iconName.section(QLatin1Char('.'), 0, 0) + QStringLiteral("Button"));
    widget::support::decorateAddRemoveButton(button, iconName);
    return button;
}

QTableWidget* takeTable(widget::TableWidget* wrapper) {
    QTableWidget* table = wrapper->tableWidget();
    // Leaving the layout does not change the table's parent; it stays the wrapper's child until
    // the caller lays it out elsewhere.
    if (QLayout* own = wrapper->layout()) {
        own->removeWidget(table);
    }
    wrapper->hide();
    return table;
}

QList<int> selectedRowsDescending(const QAbstractItemView* view) {
    QList<int> rows;
    if (view == nullptr || view->selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row())) {
            rows.append(index.row());
        }
    }
    // Highest first lets a caller remove rows in turn without shifting those still to come: cells
    // in rows 1, 1 and 4 give 4, 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    return rows;
}

}  // namespace support
}  // namespace control
}  // namespace ui
