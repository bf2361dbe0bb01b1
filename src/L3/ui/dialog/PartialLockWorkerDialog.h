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
#include <QString>

namespace Ui {
class PartialLockWorkerDialog;
}

namespace ui {
namespace dialog {

class PartialLockWorkerDialog : public QDialog {
    Q_OBJECT
public:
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

private:
    void updateLimitNote();

    Ui::PartialLockWorkerDialog* ui_;
    int fewestCores_;
};

}  // namespace dialog
}  // namespace ui
