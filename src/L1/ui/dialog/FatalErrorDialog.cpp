/*
 * Builds one text from the error, details_, and uses it both on screen and as the start of the
 * report mail's body. The constructor fills the form and ties its e-mail button to emailNow(),
 * which has reportUrl() encode the mail and passes the result to the desktop. The log path serves
 * the drag zone and the mail's request to attach the file.
 */
#include "ui/dialog/FatalErrorDialog.h"

#include <QDesktopServices>
#include <utility>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "ui_FatalErrorDialog.h"
#include "version/Version.h"

namespace ui {
namespace dialog {

FatalErrorDialog::FatalErrorDialog(const exception::VornUIError& error, QWidget* parent,
                                   QString logPath)
    : QDialog(parent),
      form_(std::make_unique<Ui::FatalErrorDialog>()),
      logPath_(std::move(logPath)) {
    form_->setupUi(this);
    form_->logsDragLabel->setText(
        QStringLiteral("Drag the log from the arrow below into an email to %1.")
            .arg(supportAddress()));

    QString message = QStringLiteral("An error has occurred in VornUI.");
    if (error.isFatal()) {
        message += QStringLiteral(
            "\n\nVorn! will close immediately instead of running in an inconsistent state.\n");
        // Replaces the box's whole set of standard buttons, leaving Abort as the only one.
        form_->buttonBox->setStandardButtons(QDialogButtonBox::Abort);
    }
    form_->messageLabel->setText(message);

    // arg() runs on the literal before the error text is joined on, so a "%1" inside what() stays
    // as it is.
    details_ = QStringLiteral("VornUI %1 Error:\n    ").arg(version::versionString()) +
               QString::fromUtf8(error.what());
    if (!error.furtherInformation().isEmpty()) {
        details_ += QStringLiteral("\n\nFurther information:\n") + error.furtherInformation();
    }
    form_->errorText->setPlainText(details_);
    // The zone checks that the file exists during this call; a log created later doesn't enable
    // it.
    form_->logsDragZone->setDragFilename(logPath_);
    connect(form_->emailButton, &QPushButton::clicked, this, &FatalErrorDialog::emailNow);
}

// Defined here because unique_ptr needs the complete form type to delete it, and the header only
// declares that type.
FatalErrorDialog::~FatalErrorDialog() = default;

QString FatalErrorDialog::supportAddress() {
    return QStringLiteral(VORNUI_SUPPORT_EMAIL);
}

QString FatalErrorDialog::defaultLogPath() {
    // The file the file logger writes to, whatever it has been set to.
    return config::InternalConfigManager::config(config::constants::configInternalVornUILogPath);
}

QUrl FatalErrorDialog::reportUrl(const QString& subject, const QString& body) {
    // Everything but the unreserved characters is encoded, which is what a
    // mailto header value needs; QUrl must not re-decode it.
    const QByteArray encoded = QByteArrayLiteral("mailto:") +
                               QUrl::toPercentEncoding(supportAddress(), "@") +
                               QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(subject) +
                               QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    // The bytes are already encoded: a subject "A&B" stands here as "A%26B" and can't start a new
    // header field.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void FatalErrorDialog::emailNow() {
    const QString subject = QStringLiteral("VornUI %1 Error:").arg(version::versionString());
    const QString body =
        details_ + QStringLiteral("\n\n--- Please attach the log file %1\n\n").arg(logPath_);
    QDesktopServices::openUrl(reportUrl(subject, body));
}

}  // namespace dialog
}  // namespace ui
