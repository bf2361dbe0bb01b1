#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QToolButton;

namespace ui {
namespace widget {
namespace support {

/// Gives an add or remove tool button of the list and table inputs its
/// square size and the icon ":/resources/icons/<iconName>" tinted in the
/// main window's window-text colour (image::buildButtonIcon), with an
/// inverted copy for the disabled state.
void decorateAddRemoveButton(QToolButton* button, const QString& iconName);
/// The same in the given colour.
void decorateAddRemoveButton(QToolButton* button, const QString& iconName, const QColor& colour);
/// The main window's window-text colour (the application's before a main
/// window exists).
QColor windowTextColour();

/// The edge of the square tool buttons (the main window's standard button
/// size once a main window tells it; 22 pixels before).
int standardButtonSize();
void setStandardButtonSizeSource(std::function<int()> source);

}  // namespace support
}  // namespace widget
}  // namespace ui
