#pragma once
// The farm orders of the program's own list actions: each is sent on a
// pool thread, never on the GUI thread, and whatever the farm could not do
// is shown to the user with the farm's own reasons: the error of a failed
// call, and every job or worker the supervisor reports it could not act on
// (for instance "access denied" for jobs of other users).
#include <QString>
#include <QStringList>
#include <functional>

class VnResult;

namespace plugin {
namespace internal {

/// What became of one order.
struct FarmOutcome {
    /// The client call succeeded.
    bool sent = false;
    /// The farm's reason when the call failed.
    QString error;
    /// One line per job or worker the order did not reach, with the reason.
    QStringList faults;
    /// Whether the user is told: a failed call or any fault.
    bool failed() const { return !sent || !faults.isEmpty(); }
    /// The reason and the fault lines, one per line.
    QString details() const;
};

/// Runs `send` on Qt's global pool. When it returns, on the GUI thread:
/// a failed outcome is shown in a warning box with `title` and `text` and
/// the details as its informative text, then the observer (if any) sees
/// the outcome. A `send` that throws counts as failed with its message.
/// The busy cursor shows while it runs; on success `doneText` (if any)
/// shows on the main window's status bar for a few seconds.
void runFarmOrder(const QString& title, const QString& text, std::function<FarmOutcome()> send,
                  const QString& doneText = QString());

/// The warning box of a failed order: not blocking, deleted when closed.
void showFarmFailure(const QString& title, const QString& text, const QString& details);

/// For tests: called on the GUI thread after each order's outcome is
/// handled (an empty function removes it).
void setFarmOrderObserver(std::function<void(const FarmOutcome&)> observer);

/// The reason of this thread's last client error, for the user.
QString lastFarmError();
/// One line per fault of a command result: "Job 1003: access denied",
/// "Work item 12:frame_1: ...", "Worker render03: ...".
QStringList faultLines(const VnResult& result);

}  // namespace internal
}  // namespace plugin
