#include "platform/GlobalShortcut.h"

#include "platform/GlobalHotKeyThread.h"

namespace platform {

void registerGlobalKeyboardShortcut(const QString& shortcut, QObject* window) {
    unregisterGlobalKeyboardShortcut(window);
    ShortcutThread::thread().start(shortcut, window);
}

void unregisterGlobalKeyboardShortcut(const QObject* /*window*/) {
    GlobalHotKeyThread& thread = ShortcutThread::thread();
    if (thread.isRunning()) {
        thread.stop();
    } else {
        // A thread that ended on its own (an unusable text) is joined here,
        // so that the next start finds it finished.
        thread.wait();
    }
}

}  // namespace platform
