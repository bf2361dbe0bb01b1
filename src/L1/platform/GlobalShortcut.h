#pragma once

#include <QObject>
#include <QString>

namespace platform {

/// Makes `shortcut` (such as "CTRL+SHIFT+J") the system-wide hot key: any
/// earlier one is released first, then the process's hot-key thread grabs
/// the new one on every X screen. Each press queues a call of the window's
/// `toggleMiniJobView()` slot to the window's thread. Texts that cannot be
/// served (no window, empty, no capital modifier word, last character not
/// '0'-'9' or 'A'-'Z') leave no hot key. Call from the GUI thread.
void registerGlobalKeyboardShortcut(const QString& shortcut, QObject* window);

/// Releases the hot key when one is served; does nothing otherwise. The
/// window is not used: there is one hot key per process.
void unregisterGlobalKeyboardShortcut(const QObject* window);

}  // namespace platform
