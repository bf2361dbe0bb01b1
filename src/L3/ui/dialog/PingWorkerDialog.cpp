/*
 * Pings the worker on this machine through PingDialog's shared sequence and picks the shown values
 * out of the reply by position. The request uses only its arguments, as it runs on a pool thread,
 * while the labels are filled on the GUI thread.
 */
#include "ui/dialog/PingWorkerDialog.h"

#include <QRegularExpression>

#include "api/VnApiPing.h"
#include "farm/VnQt.h"
#include "ui/PlainText.h"
#include "ui_PingWorkerDialog.h"

namespace ui {
namespace dialog {

PingWorkerDialog::PingWorkerDialog(QWidget* parent)
    : PingDialog(parent), ui_(new Ui::PingWorkerDialog) {
    ui_->setupUi(this);
    ping(
        {ui_->buttonBox, ui_->failureLabel, ui_->detailsFrame},
        [](VnString& reply, int wait) {
            return vnworkerpingwithin(VnString("localhost"), reply, wait);
        },
        [this](const QString& reply) {
            // IP address, MAC address, version, build, platform, ...
            const QStringList parts = reply.split(QRegularExpression(QStringLiteral("\\s+")));
            // Index 4 is the highest one read, so at least five fields are needed; with fewer, the
            // labels keep the form's own texts.
            if (parts.size() > 4) {
                // The worker's words, of any length: within the dialog's width.
                ui::setBoundedPlainLabelText(
                    *ui_->versionLabel, QStringLiteral("%1 (build %2)").arg(parts[2], parts[3]),
                    kFarmTextWidth);
                ui::setBoundedPlainLabelText(*ui_->platformLabel, parts[4], kFarmTextWidth);
            }
        },
        QStringLiteral("Ping of local worker failed."));
}

PingWorkerDialog::~PingWorkerDialog() {
    delete ui_;
}

}  // namespace dialog
}  // namespace ui
