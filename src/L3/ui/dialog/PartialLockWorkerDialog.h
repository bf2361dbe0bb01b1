#pragma once
// "Partially lock" of the worker list: asks how many job slots (processor
// cores) of the selected workers to lock, as a number, all but a number, or
// a percentage, and answers per worker through getLockedCoresFromTotal().
// The answer never exceeds what a worker has: a count above a worker's
// cores locks all of them, "all except" more than it has locks none, and
// the dialog says so while the user picks. GUI thread only.
//
//   PartialLockWorkerDialog dialog(largestCores);
//   dialog.setFewestCores(smallestCores);
//   if (dialog.exec() == QDialog::Accepted)
//       for (worker : workers)
//           vnworkerlock(lockText(dialog.getLockedCoresFromTotal(cores), cores), name);

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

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

    /// The smallest core count among the workers, for the note on workers
    /// that have fewer slots than asked for (the largest count until set).
    void setFewestCores(int cores);

    /// How many of a worker's `total` cores to lock, from 0 to `total`.
    int getLockedCoresFromTotal(int total) const;

    /// The lock order text for a worker with `cores` processors of which
    /// the first `locked` are locked: "host.processor_0=1,...,
    /// host.processor_<cores-1>=0"; `locked` is limited to 0 ... `cores`.
    static QString lockText(int locked, int cores);

    /// The lock order of each worker from the chosen answer, in the
    /// workers' order: (worker name, lock text).
    QList<QPair<QString, QString>> lockOrders(const QList<WorkerCores>& workers) const;

private:
    void updateLimitNote();

    Ui::PartialLockWorkerDialog* ui_;
    int fewestCores_;
};

/// The whole "Partially lock" flow for the selected workers: with none,
/// nothing; else asks (the largest core count tops the slot spin boxes) and,
/// unless cancelled, sends each worker its lock order, one after the other
/// on a pool thread; a worker that cannot be reached is logged. GUI thread.
void partiallyLockWorkers(const QList<PartialLockWorkerDialog::WorkerCores>& workers);

}  // namespace dialog
}  // namespace ui
