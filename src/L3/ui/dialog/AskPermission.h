#pragma once
// A Yes/No question before an action that the user can switch off per key:
// a check box under the question ("assume yes") stores false under the key
// in the local settings, and later calls with that key run the action at
// once. Keys begin with "showDialog/". GUI thread only.

#include <QString>
#include <functional>

namespace ui {
namespace dialog {

/// Asks (unless the key holds false) and runs the action on Yes, inside
/// this call. The check box writes its state under the key as soon as it is
/// toggled, whatever the answer.
void askPermissionAndRun(const QString& title, const QString& text, const QString& informativeText,
                         const QString& key, const std::function<void()>& action);

}  // namespace dialog
}  // namespace ui
