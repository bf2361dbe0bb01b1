/*
 * Turns one answer, given as a count, a remainder or a percentage, into a lock order for each
 * selected worker. partiallyLockWorkers() first merges repeated names, then runs the dialog, whose
 * lockOrders() computes each worker's number with getLockedCoresFromTotal() and spells it out with
 * lockText(). The finished texts go to the given sender or to a background task, so nothing reads
 * the dialog's widgets once it has closed.
 */
#include "ui/dialog/PartialLockWorkerDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <algorithm>

#include "api/VnApiWorkerOrders.h"
#include "farm/VnQt.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "ui_PartialLockWorkerDialog.h"

namespace ui {
namespace dialog {

PartialLockWorkerDialog::PartialLockWorkerDialog(int maxCores, QWidget* parent)
    : QDialog(parent), ui_(new Ui::PartialLockWorkerDialog) {
    ui_->setupUi(this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The toggled handlers are connected further down, so they miss this first choice and the spin
    // boxes are enabled here by hand to match it.
    ui_->lockSlotsRadio->setChecked(true);
    ui_->lockAllSlotsExceptRadio->setChecked(false);
    ui_->lockPercentRadio->setChecked(false);
    ui_->lockSlotsSpin->setEnabled(true);
    ui_->lockAllSlotsExceptSpin->setEnabled(false);
    ui_->lockPercentSpin->setEnabled(false);
    // QSpinBox pulls its minimum down to a smaller maximum, so a negative core count would let
    // negative slots be entered; 0 is the floor.
    ui_->lockSlotsSpin->setMaximum(std::max(0, maxCores));
    ui_->lockAllSlotsExceptSpin->setMaximum(std::max(0, maxCores));

    struct Mode {
        QRadioButton* radio;
        QSpinBox* spin;
    };
    const Mode modes[] = {{ui_->lockSlotsRadio, ui_->lockSlotsSpin},
                          {ui_->lockAllSlotsExceptRadio, ui_->lockAllSlotsExceptSpin},
                          {ui_->lockPercentRadio, ui_->lockPercentSpin}};
    for (const Mode& mode : modes) {
        // The mode and the whole array are captured by value because the constructor's locals are
        // gone when the signal arrives. Switching modes emits toggled for the button going off
        // too; only the one going on acts.
        connect(mode.radio, &QRadioButton::toggled, this, [this, mode, modes](bool checked) {
            if (!checked) {
                return;
            }
            for (const Mode& other : modes) {
                other.spin->setEnabled(other.spin == mode.spin);
            }
        });
    }
}

PartialLockWorkerDialog::~PartialLockWorkerDialog() {
    delete ui_;
}

int PartialLockWorkerDialog::getLockedCoresFromTotal(int total) const {
    if (ui_->lockSlotsRadio->isChecked()) {
        return ui_->lockSlotsSpin->value();
    }
    if (ui_->lockAllSlotsExceptRadio->isChecked()) {
        // Not clamped here: keeping 6 on a worker with 4 cores gives -2, which lockText() treats
        // as no locks.
        return total - ui_->lockAllSlotsExceptSpin->value();
    }
    // Single precision on purpose: the float product decides the ties
    // (53 % of 50 is just under 26.5 and gives 26).
    const float fraction = static_cast<float>(ui_->lockPercentSpin->value()) / 100.0f;
    const float product = fraction * static_cast<float>(total);
    // Adding 0.5 before the cast, which truncates, rounds halves up: 50 % of 5 is 2.5, becomes 3.0
    // and gives 3.
    return static_cast<int>(static_cast<double>(product) + 0.5);
}

QString PartialLockWorkerDialog::lockText(int locked, int cores) {
    // Only the worker's own processors are named, each once: a count asked
    // for a larger worker of the selection locks all of this one's, and an
    // order for a processor the worker lacks is never sent.
    const int count = std::max(0, cores);
    // With count at least 0 the clamp bounds stay in order. For 1 locked of 3 cores the text is
    // "host.processor_0=1,host.processor_1=0,host.processor_2=0"; with 0 cores it is empty.
    const int lock = std::clamp(locked, 0, count);
    QStringList entries;
    entries.reserve(count);
    for (int p = 0; p < lock; ++p) {
        entries << QStringLiteral("host.processor_%1=1").arg(p);
    }
    for (int p = lock; p < count; ++p) {
        entries << QStringLiteral("host.processor_%1=0").arg(p);
    }
    return entries.join(QLatin1Char(','));
}

QList<QPair<QString, QString>> PartialLockWorkerDialog::lockOrders(
    const QList<WorkerCores>& workers) const {
    QList<QPair<QString, QString>> orders;
    orders.reserve(workers.size());
    for (const WorkerCores& w : workers) {
        orders.append({w.name, lockText(getLockedCoresFromTotal(w.cores), w.cores)});
    }
    return orders;
}

void partiallyLockWorkers(const QList<PartialLockWorkerDialog::WorkerCores>& workers,
                          const LockOrderSender& send) {
    // One order per worker name, in the order of the selection; a later
    // count of a name wins.
    QStringList names;
    // The map holds the last count per name but iterates in name order, so the separate list keeps
    // the selection's order. A:4, B:8, A:6 becomes A:6, B:8.
    QMap<QString, int> cores;
    for (const auto& w : workers) {
        if (!cores.contains(w.name)) {
            names << w.name;
        }
        cores.insert(w.name, w.cores);
    }
    if (names.isEmpty()) {
        return;
    }
    int most = 0;
    for (int n : qAsConst(cores)) {
        most = std::max(most, n);
    }
    QList<PartialLockWorkerDialog::WorkerCores> unique;
    for (const QString& name : qAsConst(names)) {
        unique.append({name, cores.value(name)});
    }
    QList<QPair<QString, QString>> orders;
    {
        // The block destroys the dialog before any order is sent; only the computed texts leave
        // it.
        PartialLockWorkerDialog dialog(most);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        orders = dialog.lockOrders(unique);
    }
    if (send) {
        send(orders);
        return;
    }
    // The orders outlive any window: the application is their context.
    logging::runGuardedTask(
        qApp, QString(),
        [orders]() {
            QStringList unreached;
            for (const auto& order : orders) {
                // The lock text goes first and the worker name second, the reverse of the pair's
                // order. A failed call is noted and the loop goes on to the next worker.
                if (!vnworkerlock(farm::toVnString(order.second), farm::toVnString(order.first))) {
                    unreached << order.first;
                }
            }
            return unreached;
        },
        [](const QStringList& unreached) {
            if (!unreached.isEmpty()) {
                VN_LOG_WARNING(QStringLiteral("The lock order did not reach: %1")
                                   .arg(unreached.join(QStringLiteral(", "))));
            }
        });
}

}  // namespace dialog
}  // namespace ui
