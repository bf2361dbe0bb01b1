#include "ui/dialog/ProgressDialog.h"

#include <QCoreApplication>

#include "ui/PlainText.h"
#include "ui_ProgressDialog.h"

namespace ui {
namespace dialog {

ProgressDialog::ProgressDialog(const QString& title, QWidget* parent)
    : QDialog(parent), ui_(new Ui::ProgressDialog) {
    ui_->setupUi(this);
    resize(400, 300);
    setWindowTitle(title);
    ui_->progressBar->setRange(0, 100);
    ui_->progressBar->setValue(0);
}

ProgressDialog::~ProgressDialog() {
    delete ui_;
}

int ProgressDialog::progressValue() const {
    return ui_->progressBar->value();
}

QString ProgressDialog::logText() const {
    return ui_->logText->toPlainText();
}

void ProgressDialog::updateProgress(type::float32 percentComplete, const QString& text) {
    // Single precision, truncated toward zero: 0.999 shows 99.
    const type::float32 scaled = percentComplete * type::float32(100);
    // Values outside the bar's range (NaN included) leave the bar as it
    // was; they are filtered before the conversion, which could not hold
    // them.
    if (scaled >= type::float32(0) && scaled < type::float32(101)) {
        ui_->progressBar->setValue(static_cast<int>(scaled));
    }
    ui::appendPlainParagraph(*ui_->logText, text);
    QCoreApplication::processEvents();
}

}  // namespace dialog
}  // namespace ui
