#pragma once
// Who may use the administrators' panels and actions, by the main window's
// rule: with the access-rights checks on, a user holding the privilege
// "VORN_ADMIN" at level "Admin"; otherwise the farm's own answer for the
// current user (VORN_IS_ADMIN, asked once per process). The panels are hidden from everybody else,
// and the code that acts refuses them as well, so that nothing reached some other way (a Python
// plug-in holding the panel, a signal) runs for them. GUI thread only.
#include <QString>
#include <functional>

namespace ui {
namespace util {

bool currentUserIsAdministrator();

/// True when the current user is an administrator; otherwise logs at
/// WARNING that `what` was refused, tells the user (tellRefused) and
/// returns false.
bool administratorMay(const QString& what);

/// Shows why something was refused in a box of its own beside the window
/// (not modal, plain text): a reason told while the box is open joins it
/// instead of opening another, so a refused batch shows one box.
void tellRefused(const QString& reason);

/// Shows a statement the central preference store or the access-rights
/// database did not carry out, in a box of its own as tellRefused() does
/// (from any thread: the box is shown on the GUI thread).
void tellDatabaseFailure(const QString& reason);

/// For tests: who is an administrator from now on (null: the rule above).
void setAdministratorCheckForTesting(std::function<bool()> check);

}  // namespace util
}  // namespace ui
