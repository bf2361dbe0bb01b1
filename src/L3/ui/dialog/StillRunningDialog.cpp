/*
 * Shows which plug-in is running and for how long, and turns the first click on Stop into one
 * stopRequested() signal. The owner feeds the time in through setElapsed(); once stopAsked_ is
 * set, the elapsed line stays at "Stopping...".
 */
#include "ui/dialog/StillRunningDialog.h"

#include <QLayout>

#include "ui_StillRunningDialog.h"

namespace ui {
namespace dialog {

StillRunningDialog::StillRunningDialog(const QString& pluginName, QWidget* parent,
                                       bool inBackground)
    : QDialog(parent), ui_(new Ui::StillRunningDialog) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("stillRunningNotice"));
    setWindowModality(inBackground ? Qt::NonModal : Qt::ApplicationModal);
    // The name is the plug-in's own: shown as written.
    ui_->messageText->setTextFormat(Qt::PlainText);
    ui_->messageText->setText(
        inBackground ? tr("The plug-in \"%1\" is still running in the background; the window "
                          "works on meanwhile. Stop interrupts it.")
                           .arg(pluginName)
                     : tr("The plug-in \"%1\" is still running. The window waits until it "
                          "returns; Stop interrupts it.")
                           .arg(pluginName));
    // Fills the elapsed line before the height is measured below.
    setElapsed(0);
    // As tall as the message needs at the form's width (a long plug-in name,
    // the longer words of a run in the background).
    if (layout() != nullptr && layout()->hasHeightForWidth()) {
        // qMax lets the dialog grow but not shrink below its present height.
        resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    }
    connect(ui_->stopButton, &QPushButton::clicked, this, [this] {
        if (stopAsked_) {
            return;
        }
        // Set before the signal goes out, so that a setElapsed() call made by a receiver cannot
        // overwrite "Stopping...".
        stopAsked_ = true;
        setStopping();
        emit stopRequested();
    });
}

StillRunningDialog::~StillRunningDialog() {
    delete ui_;
}

void StillRunningDialog::setElapsed(qint64 milliseconds) {
    if (stopAsked_) {
        return;
    }
    // Integer division drops the fraction: 2999 ms shows as 2 s.
    ui_->elapsedText->setText(tr("Running for %1 s").arg(milliseconds / 1000));
}

void StillRunningDialog::setStopping() {
    ui_->elapsedText->setText(tr("Stopping..."));
    ui_->stopButton->setEnabled(false);
}

QString StillRunningDialog::message() const {
    return ui_->messageText->text();
}

QString StillRunningDialog::elapsedText() const {
    return ui_->elapsedText->text();
}

QPushButton* StillRunningDialog::stopButton() const {
    return ui_->stopButton;
}

// Left empty on purpose: QDialog::reject() would hide the notice.
void StillRunningDialog::reject() {}

}  // namespace dialog
}  // namespace ui
