#pragma once
// Pieces shared by the list, map and table editors of the Preferences
// dialog.

#include <QList>
#include <QString>

class QAbstractItemView;
class QTableWidget;
class QToolButton;
class QWidget;

namespace ui {
namespace widget {
class TableWidget;
}
namespace control {
namespace support {

/// A square tool button with the tinted icon "add.png" or "remove.png",
/// sized from the main window's standard button size.
QToolButton* makeIconButton(QWidget* parent, const QString& iconName);

/// Takes the wrapper's inner table out of the wrapper's own layout, so that
/// the editor can lay the table out itself; the wrapper is hidden (it only
/// binds the setting).
QTableWidget* takeTable(widget::TableWidget* wrapper);

/// The rows of every selected cell, each once, highest first.
QList<int> selectedRowsDescending(const QAbstractItemView* view);

}  // namespace support
}  // namespace control
}  // namespace ui
