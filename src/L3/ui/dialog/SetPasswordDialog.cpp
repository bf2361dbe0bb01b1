/*
 * Takes a domain and a password, sends them with vnupdatepassword() in a guarded task and shows
 * one of three outcomes. submit() reads the fields and hands copies to the task, which runs the
 * static updatePassword(); its result, or the failure of the task, comes back through report().
 * busy_ is set in submit() and cleared in report(), which keeps it to one request at a time.
 */
#include "ui/dialog/SetPasswordDialog.h"

#include <QByteArray>
#include <QMessageBox>
#include <QPushButton>

#include "api/VnApi.h"
#include "api/VnApiPasswords.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "ui_SetPasswordDialog.h"
#include "util/SystemUtil.h"

namespace ui {
namespace dialog {

namespace {

// Overwrites a temporary copy of the password before it is freed.
void wipe(QByteArray& bytes) {
    // The fill has to come before clear(), which lets go of the buffer. It also needs an unshared
    // array: filling a shared one would detach it and overwrite only the new copy.
    bytes.fill('\0');
    bytes.clear();
}

}  // namespace

SetPasswordDialog::SetPasswordDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::SetPasswordDialog) {
    ui_->setupUi(this);
    ui_->domainEdit->setText(farm::toQString(vncurrentdomain()));
    ui_->passwordEdit->setFocus();
    connect(ui_->cancelButton, &QPushButton::released, this, &QDialog::close);
    connect(ui_->okButton, &QPushButton::released, this, &SetPasswordDialog::submit);
}

SetPasswordDialog::~SetPasswordDialog() {
    delete ui_;
}

SetPasswordDialog::Outcome SetPasswordDialog::updatePassword(const QString& user,
                                                             const QString& domain,
                                                             const QString& password) {
    QByteArray plain = password.toUtf8();
    bool ok;
    {
        VnString secret(plain.constData(), plain.size());
        ok = vnupdatepassword(farm::toVnString(user), farm::toVnString(domain), secret);
        // Wiped inside the block, before the destructor gives up the storage.
        secret.wipe();
    }
    wipe(plain);
    if (ok) {
        return kSet;
    }
    // A failure the conversation itself noted without an answer means the
    // supervisor was never reached; a refusal or an error reply came from it.
    // The box tells the two apart: an unreachable supervisor is no wrong
    // password.
    const VnApiFailure& failure = vnlastfailure();
    // Both conditions are needed: an unanswered failure whose error is kNone still counts as
    // refused.
    if (!failure.answered && failure.error.integervalue() != VnError::kNone) {
        return kUnreachable;
    }
    return kRefused;
}

void SetPasswordDialog::submit() {
    if (busy_) {
        return;
    }
    busy_ = true;
    ui_->okButton->setEnabled(false);
    const QString user = util::username();
    const QString domain = ui_->domainEdit->text();
    QString password = ui_->passwordEdit->text();
    // The work captures only values, not the dialog, so it touches no widget outside the GUI
    // thread. The last callback drops the failure text and reports the supervisor as unreachable.
    logging::runGuardedTask(
        this, QStringLiteral("set password"),
        [user, domain, password]() { return updatePassword(user, domain, password); },
        [this](Outcome outcome) { report(outcome); },
        [this](const QString&) { report(kUnreachable); });
}

void SetPasswordDialog::report(Outcome outcome) {
    // Reset before the visibility test, so that a dialog closed during the request can submit
    // again if it is shown later.
    busy_ = false;
    ui_->okButton->setEnabled(true);
    if (!isVisible()) {
        return;  // closed meanwhile: nobody is waiting for the answer
    }
    switch (outcome) {
        case kSet: {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Set password"),
                            QStringLiteral("Successfully set your Windows password"),
                            QMessageBox::Ok, this);
            box.exec();
            close();
            break;
        }
        case kRefused: {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Invalid password"),
                            QStringLiteral("The domain or password is incorrect"), QMessageBox::Ok,
                            this);
            box.exec();
            break;
        }
        case kUnreachable: {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Set password"),
                            QStringLiteral("Your password was not set: could not reach the "
                                           "supervisor."),
                            QMessageBox::Ok, this);
            box.exec();
            break;
        }
    }
}

}  // namespace dialog
}  // namespace ui
