#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QToolButton;

namespace ui {
namespace widget {
namespace support {

/// Gives an add or remove tool button of the list and table inputs its
/// square size and a tinted icon: the monochrome icon
/// ":/resources/icons/<iconName>" when the program carries it, else a drawn
/// plus or minus, in the window-text colour, with an inverted copy for the
/// disabled state.
void decorateAddRemoveButton(QToolButton* button, const QString& iconName);
/// The same in the given colour (a themed window's text colour, which the
/// application palette does not know).
void decorateAddRemoveButton(QToolButton* button, const QString& iconName, const QColor& colour);

/// The edge of the square tool buttons (the main window's standard button
/// size once a main window tells it; 22 pixels before).
int standardButtonSize();
void setStandardButtonSizeSource(std::function<int()> source);

}  // namespace support
}  // namespace widget
}  // namespace ui
