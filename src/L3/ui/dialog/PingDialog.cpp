#include "ui/dialog/PingDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QShowEvent>
#include <utility>

#include "config/Constants.h"
#include "core/VnString.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"

namespace ui {
namespace dialog {

namespace {
const QString kSinglePingTag = QStringLiteral("single ping");
}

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
    form.detailsFrame->hide();
    form.failureLabel->setTextFormat(Qt::PlainText);
    form.failureLabel->setText(QStringLiteral("Pinging..."));
    setCursor(Qt::BusyCursor);
    logging::runGuardedTask(
        this, kSinglePingTag,
        // The short wait belongs to this request alone: the client's
        // stored time-out, which other threads' requests use, is never
        // touched, so nothing has to be restored on any way out.
        [ask]() {
            VnString reply;
            const bool ok = ask(reply, config::constants::supervisorTimeoutShort);
            return std::make_pair(ok, ok ? farm::toQString(reply) : QString());
        },
        // Runs only while the dialog lives.
        [this, form, show, failure](const std::pair<bool, QString>& answer) {
            showAnswer(form, answer.first, answer.second, show, failure);
        },
        [this, form, show, failure](const QString&) {
            showAnswer(form, false, QString(), show, failure);
        });
}

void PingDialog::showAnswer(const Form& form, bool ok, const QString& reply, const Show& show,
                            const QString& failure) {
    unsetCursor();
    if (ok) {
        form.failureLabel->hide();
        form.detailsFrame->show();
        show(reply);
    } else {
        form.failureLabel->setText(failure);
    }
    answered_ = true;
    if (isVisible()) {
        // Fixed while it waited: the details take the room they need, and
        // the dialog keeps it.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The details' own grid learns of its new texts through posted
        // layout requests: taken now, so that the fit sees them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        resize(size().expandedTo(sizeHint()));
        setFixedSize(size());
    }
}

void PingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedSize(size());
}

}  // namespace dialog
}  // namespace ui
