#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>

namespace platform {

/// Serves one system-wide hot key: grabs it on every X screen through a
/// connection of its own and, at each press, asks the window to run its
/// `toggleMiniJobView()` slot by a call queued to the window's thread (the
/// key thread touches no widget). Between presses it blocks in a wait on
/// its connection, which `stop()` interrupts.
class GlobalHotKeyThread : public QThread {
public:
    GlobalHotKeyThread();
    ~GlobalHotKeyThread() override;

    GlobalHotKeyThread(const GlobalHotKeyThread&) = delete;
    GlobalHotKeyThread& operator=(const GlobalHotKeyThread&) = delete;

    /// Serves `shortcut` for `window` (not owned; it must outlive the
    /// serving), with the priority of the calling thread; a thread still
    /// serving an earlier text is ended first.
    void start(const QString& shortcut, QObject* window);
    /// Ends a running thread and waits for it; its grab is released before
    /// this returns, so the key can be grabbed again at once.
    void stop();

    /// True while the thread holds every grab of its key.
    bool isGrabbing() const { return grabbing_.load(); }
    QString shortcut() const {
        std::lock_guard<std::mutex> lock(fieldsMutex_);
        return shortcut_;
    }

    /// The key symbol (the last character, '0'-'9' or 'A'-'Z') and the X
    /// modifiers ("SHIFT", "CTRL", "ALT", written in capitals anywhere in
    /// the text) of a shortcut text; false when the text names no such key
    /// or none of the modifiers.
    static bool parseShortcut(const QString& shortcut, unsigned long* keysym,
                              unsigned int* modifiers);

protected:
    void run() override;

private:
    void serve(unsigned long keysym, unsigned int modifiers, QObject* window);
    void drainWakePipe();

    // Written by start() after the last run ended, read by the next run: a
    // lock of their own orders the two where the tool could not see the end
    // of the run (QThread's wait is not instrumented).
    mutable std::mutex fieldsMutex_;
    QObject* window_ = nullptr;
    QString shortcut_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> grabbing_{false};
};

namespace ShortcutThread {
/// The process's hot-key thread: made on first use, never destroyed.
GlobalHotKeyThread& thread();
}  // namespace ShortcutThread

}  // namespace platform
