#pragma once

#include <functional>

class QWidget;

namespace ui {
namespace widget {
namespace support {

/// The "..." button of the requirements, reservations and selector-string
/// inputs: closes the fold-out editor and shows the text field, or loads
/// the editor (`load`) and shows it instead of the text field.
void toggleFoldOut(QWidget* editor, QWidget* textField, const std::function<void()>& load);

}  // namespace support
}  // namespace widget
}  // namespace ui
