#include "ui/dialog/PingSupervisorDialog.h"

#include <QDialogButtonBox>
#include <QShowEvent>

// The client library has a member named like Qt's "slots" keyword macro.
#pragma push_macro("slots")
#undef slots
#include "api/VnApi.h"
#include "api/VnApiPing.h"
#pragma pop_macro("slots")

#include "config/Constants.h"
#include "farm/SupervisorInformation.h"
#include "farm/VnQt.h"
#include "ui/ScopedBusyCursor.h"
#include "ui_PingSupervisorDialog.h"

namespace ui {
namespace dialog {

PingSupervisorDialog::PingSupervisorDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::PingSupervisorDialog) {
    ui_->setupUi(this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    VnString reply;
    bool ok = false;
    {
        ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
        // The short wait belongs to this request alone: the client's
        // stored time-out, which other threads' requests use, is never
        // touched, so nothing has to be restored on any way out.
        ok = vnpingwithin(reply, config::constants::supervisorTimeoutShort);
    }
    if (ok) {
        ui_->failureLabel->hide();
        const QMap<QString, QVariant> map =
            util::pingStringToMap(farm::toQString(vngetsupervisor()), farm::toQString(reply));
        ui_->versionLabel->setText(QStringLiteral("%1 (build %2)")
                                       .arg(map.value(QStringLiteral("version")).toString(),
                                            map.value(QStringLiteral("build")).toString()));
        ui_->platformLabel->setText(map.value(QStringLiteral("os")).toString());
        ui_->ipAddressLabel->setText(map.value(QStringLiteral("address")).toString());
        ui_->macAddressLabel->setText(map.value(QStringLiteral("macaddress")).toString());
    } else {
        ui_->detailsFrame->hide();
        ui_->failureLabel->setText(QStringLiteral("Ping of supervisor failed."));
    }
}

PingSupervisorDialog::~PingSupervisorDialog() {
    delete ui_;
}

void PingSupervisorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedSize(size());
}

}  // namespace dialog
}  // namespace ui
