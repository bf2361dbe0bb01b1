#include "ui/dialog/PingWorkerDialog.h"

#include <QDialogButtonBox>
#include <QRegularExpression>
#include <QShowEvent>

// The client library has a member named like Qt's "slots" keyword macro.
#pragma push_macro("slots")
#undef slots
#include "api/VnApiPing.h"
#pragma pop_macro("slots")

#include "config/Constants.h"
#include "farm/VnQt.h"
#include "ui/ScopedBusyCursor.h"
#include "ui_PingWorkerDialog.h"

namespace ui {
namespace dialog {

PingWorkerDialog::PingWorkerDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::PingWorkerDialog) {
    ui_->setupUi(this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    VnString reply;
    bool ok = false;
    {
        ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
        // The short wait is a parameter of this one request; the stored
        // time-out of every other request stays as it is.
        ok = vnworkerpingwithin(VnString("localhost"), reply,
                                config::constants::supervisorTimeoutShort);
    }
    if (ok) {
        ui_->failureLabel->hide();
        // IP address, MAC address, version, build, platform, ...
        const QStringList parts =
            farm::toQString(reply).split(QRegularExpression(QStringLiteral("\\s+")));
        if (parts.size() > 4) {
            ui_->versionLabel->setText(QStringLiteral("%1 (build %2)").arg(parts[2], parts[3]));
            ui_->platformLabel->setText(parts[4]);
        }
    } else {
        ui_->detailsFrame->hide();
        ui_->failureLabel->setText(QStringLiteral("Ping of local worker failed."));
    }
}

PingWorkerDialog::~PingWorkerDialog() {
    delete ui_;
}

void PingWorkerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedSize(size());
}

}  // namespace dialog
}  // namespace ui
