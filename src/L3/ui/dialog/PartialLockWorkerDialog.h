#pragma once
// "Partially lock" of the worker list: asks how many job slots (processor
// cores) of the selected workers to lock, as a number, all but a number, or
// a percentage, and answers per worker through getLockedCoresFromTotal().
// The answer is taken as chosen: a count above a worker's cores names
// processors beyond them, "all except" more than it has is negative (only
// unlocking entries). GUI thread only.
//
//   PartialLockWorkerDialog dialog(largestCores);
//   if (dialog.exec() == QDialog::Accepted)
//       for (worker : workers)
//           vnworkerlock(lockText(dialog.getLockedCoresFromTotal(cores), cores), name);

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace Ui {
class PartialLockWorkerDialog;
}

namespace ui {
namespace dialog {

class PartialLockWorkerDialog : public QDialog {
    Q_OBJECT
public:
    /// One worker to lock: its name and its core count.
    struct WorkerCores {
        QString name;
        int cores = 0;
    };

    /// `maxCores`: the largest core count among the workers to lock; it is
    /// the top of the two slot spin boxes.
    explicit PartialLockWorkerDialog(int maxCores, QWidget* parent = nullptr);
    ~PartialLockWorkerDialog() override;

    /// How many of a worker's `total` cores to lock: the count chosen, the
    /// total less the count kept (negative when that is more than the
    /// worker has), or the share rounded in single precision.
    int getLockedCoresFromTotal(int total) const;

    /// The lock order text: "host.processor_<p>=1" for p from 0 to
    /// `locked` - 1, then "host.processor_<p>=0" from the larger of
    /// `locked` and 0 to `cores` - 1, joined by ",".
    static QString lockText(int locked, int cores);

    /// The lock order of each worker from the chosen answer, in the
    /// workers' order: (worker name, lock text).
    QList<QPair<QString, QString>> lockOrders(const QList<WorkerCores>& workers) const;

private:
    Ui::PartialLockWorkerDialog* ui_;
};

/// Sends the lock orders (worker name, lock text), in order.
using LockOrderSender = std::function<void(const QList<QPair<QString, QString>>& orders)>;

/// The whole "Partially lock" flow for the selected workers (one order per
/// name, a later count of a name winning): with none, nothing; else asks
/// (the largest core count tops the slot spin boxes) and, unless cancelled,
/// hands the orders to `send`; without one they go to the workers one after
/// the other on a pool thread, a worker that cannot be reached logged. GUI
/// thread.
void partiallyLockWorkers(const QList<PartialLockWorkerDialog::WorkerCores>& workers,
                          const LockOrderSender& send = {});

}  // namespace dialog
}  // namespace ui
