/*
 * A text edit that emits finishedEditing when it handles a loss of focus.
 */
#include "ui/widget/inputs/EditTextWidget.h"

namespace ui {
namespace widget {

EditTextWidget::EditTextWidget(QWidget* parent) : QTextEdit(parent) {}

void EditTextWidget::focusOutEvent(QFocusEvent* /*event*/) {
    emit finishedEditing();
}

}  // namespace widget
}  // namespace ui
