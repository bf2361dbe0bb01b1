/*
 * Shows a message from construction to destruction, for callers that do not return to the event
 * loop meanwhile.
 */
#include "ui/dialog/ScopedMessageDialog.h"

#include <QCoreApplication>

#include "ui_ScopedMessageDialog.h"

namespace ui {
namespace dialog {

ScopedMessageDialog::ScopedMessageDialog(const QString& message, QWidget* parent)
    : QDialog(parent), ui_(new Ui::ScopedMessageDialog) {
    ui_->setupUi(this);
    ui_->messageText->setText(message);
    show();
    QCoreApplication::processEvents();
}

ScopedMessageDialog::~ScopedMessageDialog() {
    try {
        close();
        // Handles the events that closing leaves pending, while the form still exists; ui_ is
        // deleted only afterwards.
        QCoreApplication::processEvents();
    } catch (...) {
        // Nothing may leave a destructor.
    }
    delete ui_;
}

QString ScopedMessageDialog::message() const {
    return ui_->messageText->text();
}

}  // namespace dialog
}  // namespace ui
