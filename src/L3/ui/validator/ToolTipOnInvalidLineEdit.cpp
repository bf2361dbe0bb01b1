/*
 * Shows or clears the validator's explanation after each key release. The acceptance test comes
 * first because it runs validate(), which sets the message read afterwards.
 */
#include "ui/validator/ToolTipOnInvalidLineEdit.h"

#include <QToolTip>

#include "ui/PlainText.h"
#include "ui/validator/VornValidator.h"

ToolTipOnInvalidLineEdit::ToolTipOnInvalidLineEdit(QWidget* parent) : QLineEdit(parent) {}

void ToolTipOnInvalidLineEdit::keyReleaseEvent(QKeyEvent* /*event*/) {
    if (hasAcceptableInput()) {
        // An empty text hides a tip still on display.
        QToolTip::showText(QPoint(0, 0), QString());
        return;
    }
    const auto* explaining = dynamic_cast<const validator::VornValidator*>(validator());
    if (explaining != nullptr) {
        QToolTip::showText(mapToGlobal(QPoint(0, 0)), ui::asWritten(explaining->statusString()),
                           nullptr);
    }
}
