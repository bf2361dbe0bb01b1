/*
 * Connects the generated form to the shared ping sequence of PingDialog and supplies the two parts
 * specific to the supervisor: the request and the code that fills the labels. The reply is parsed
 * into a map by key, and each label takes its text from there.
 */
#include "ui/dialog/PingSupervisorDialog.h"

#include "api/VnApi.h"
#include "api/VnApiPing.h"
#include "farm/SupervisorInformation.h"
#include "farm/VnQt.h"
#include "ui/PlainText.h"
#include "ui_PingSupervisorDialog.h"

namespace ui {
namespace dialog {

PingSupervisorDialog::PingSupervisorDialog(QWidget* parent)
    : PingDialog(parent), ui_(new Ui::PingSupervisorDialog) {
    // The form must exist before ping() is called, since its widgets are passed along and changed
    // at once.
    ui_->setupUi(this);
    ping(
        {ui_->buttonBox, ui_->failureLabel, ui_->detailsFrame}, &vnpingwithin,
        [this](const QString& reply) {
            // The supervisor's name is read when the answer is shown, not when the request starts.
            // A key absent from the map yields an empty text.
            const QMap<QString, QVariant> map =
                util::pingStringToMap(farm::toQString(vngetsupervisor()), reply);
            // The supervisor's words, of any length: within the dialog's width.
            auto show = [](QLabel* label, const QString& text) {
                ui::setBoundedPlainLabelText(*label, text, kFarmTextWidth);
            };
            show(ui_->versionLabel, QStringLiteral("%1 (build %2)")
                                        .arg(map.value(QStringLiteral("version")).toString(),
                                             map.value(QStringLiteral("build")).toString()));
            show(ui_->platformLabel, map.value(QStringLiteral("os")).toString());
            show(ui_->ipAddressLabel, map.value(QStringLiteral("address")).toString());
            show(ui_->macAddressLabel, map.value(QStringLiteral("macaddress")).toString());
        },
        QStringLiteral("Ping of supervisor failed."));
}

PingSupervisorDialog::~PingSupervisorDialog() {
    delete ui_;
}

}  // namespace dialog
}  // namespace ui
