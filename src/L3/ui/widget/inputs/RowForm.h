#pragma once

#include <QSize>

class QHBoxLayout;
class QWidget;

namespace ui {
namespace widget {
namespace support {

/// The one-row form of the simple inputs: the object name (when none is
/// set), the initial size and a horizontal layout without spacing or
/// margins named "horizontalLayout".
QHBoxLayout* beginRowForm(QWidget* widget, const char* className, QSize size);
/// Adds the control with its object name.
void addRowControl(QHBoxLayout* layout, QWidget* control, const char* objectName);
/// Window title "Form" in the class's translation context; slots by name.
void endRowForm(QWidget* widget, const char* className);

}  // namespace support
}  // namespace widget
}  // namespace ui
