#pragma once
// Tinted monochrome icons of the list docks' tool buttons.

#include <QColor>
#include <QSize>
#include <QString>

class QToolButton;

namespace ui {
namespace widget {
namespace support {

/// The colour the dock icons are tinted with: the main window's window-text
/// colour, or the application's when no main window is known.
QColor dockTintColor();

/// Fixes the button to buttonSize and gives it the icon
/// ":/resources/icons/<iconName>" tinted with dockTintColor() at iconSize.
void tintDockButton(QToolButton* button, const QString& iconName, const QSize& buttonSize,
                    const QSize& iconSize);

}  // namespace support
}  // namespace widget
}  // namespace ui
