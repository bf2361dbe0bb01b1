#pragma once
// The window's side of the interpreter's watchdog (python/PythonQtWatchdog.h):
// the "still running" notice with its Stop button, the error bar's word
// when a plug-in that ignored Stop is given up, and the note when a plug-in
// is not run because another one is still running. The watchdog itself
// guards every entry into Python; a Watch only names the run it marks.
#include <QString>
#include <functional>

#include "python/PythonQtWatchdog.h"

class QWidget;

namespace plugin {

class PluginWatchdog {
public:
    static constexpr int defaultNoticeDelayMs = PythonQtWatchdog::defaultNoticeDelayMs;

    /// Marks a stretch of plug-in Python on the GUI thread (its lifetime).
    class Watch {
    public:
        explicit Watch(const QString& pluginName);
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        /// False when another plug-in is still running: run nothing.
        bool admitted() const { return run_.admitted(); }
        /// Whether the user stopped this run.
        bool stopped() const { return run_.stopped(); }
        /// Whether this run ignored Stop and was given up: drop its result.
        bool abandoned() const { return run_.abandoned(); }

    private:
        PythonQtWatchdog::Run run_;
    };

    static int noticeDelayMs();
    /// A delay of 0 or less restores the default (tests use a short one).
    static void setNoticeDelayMs(int milliseconds);
    /// Called on the GUI thread each time the notice is shown or refreshed
    /// (tests look at it and press Stop); an empty function removes it.
    static void setNoticeObserver(std::function<void(QWidget* notice)> observer);
    /// Whether a watched run is under way on the GUI thread.
    static bool running();
    /// Whether `what` may start now; when another plug-in is still running
    /// the window says that `what` was not run, and the answer is false.
    static bool mayStart(const QString& what);
    /// What the window shows of plug-in Python that runs on another thread
    /// (BackgroundPluginWatch): a notice it shows goes to the observer as
    /// the GUI thread's do; a run given up, and a plug-in not run while
    /// such a run still goes on, are told in the error bar in the same words.
    static void observeNotice(QWidget* notice);
    static void tellAbandoned(const QString& owner);
    static void tellNotRun(const QString& what, const QString& running);
    /// Puts the window's face on the watchdog (done by the plug-in manager;
    /// harmless to call again).
    static void install();
};

}  // namespace plugin
