#include "ui/dialog/PingDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QShowEvent>

#include "config/Constants.h"
#include "core/VnString.h"
#include "farm/VnQt.h"
#include "ui/ScopedBusyCursor.h"

namespace ui {
namespace dialog {

PingDialog::PingDialog(QWidget* parent) : QDialog(parent) {}

PingDialog::~PingDialog() = default;

void PingDialog::ping(const Form& form, const Ask& ask, const Show& show, const QString& failure) {
    connect(form.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The details' grid has no spacing: each caption keeps a gap of its own
    // before its value ("Vorn! Version7.5-0" ran together).
    for (QLabel* caption : form.detailsFrame->findChildren<QLabel*>()) {
        if (caption->objectName().endsWith(QLatin1String("Caption"))) {
            caption->setContentsMargins(0, 0, caption->fontMetrics().averageCharWidth() * 2, 0);
        }
    }

    VnString reply;
    bool ok = false;
    {
        ScopedBusyCursor busy(QStringLiteral(__FILE__), __LINE__);
        // The short wait belongs to this request alone: the client's
        // stored time-out, which other threads' requests use, is never
        // touched, so nothing has to be restored on any way out.
        ok = ask(reply, config::constants::supervisorTimeoutShort);
    }
    if (ok) {
        form.failureLabel->hide();
        show(farm::toQString(reply));
    } else {
        form.detailsFrame->hide();
        form.failureLabel->setText(failure);
    }
}

void PingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedSize(size());
}

}  // namespace dialog
}  // namespace ui
