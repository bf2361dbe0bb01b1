#pragma once
// Keeps a Python plug-in that does not return from taking the window for
// good. The interpreter runs plug-ins on the GUI thread, so while one spins
// the event loop is not turned. A watchdog thread notes when a watched run
// has lasted longer than the notice delay and from then on asks the
// interpreter, every 100 ms, for a pending call (Py_AddPendingCall, made
// while the watchdog holds the interpreter lock, which the GUI thread hands
// over at its next switch interval and takes back with the call marked for
// it). The interpreter makes that call on the GUI thread between two steps
// of the plug-in's own code; the call shows the "still running" notice (modal, so
// the rest of the window is painted but takes no input), turns the event
// loop once and returns to the plug-in. When the user pressed Stop, the call
// raises KeyboardInterrupt into the plug-in's code instead (again at every
// later call, should the plug-in catch it), its run fails and the program
// goes on.
//
// Code blocked inside one C call (a long sleep, a farm call bounded by the
// client's time-out) gets the notice when that call returns to Python.
//
// Watches nest: only the outermost run of the GUI thread is watched. On
// other threads a watch does nothing.
#include <QString>
#include <functional>

class QWidget;

namespace plugin {

class PluginWatchdog {
public:
    /// The notice appears after a plug-in has run this long (3000 ms).
    static constexpr int defaultNoticeDelayMs = 3000;

    /// Marks a stretch of plug-in Python on the GUI thread (its lifetime).
    class Watch {
    public:
        explicit Watch(const QString& pluginName);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        /// Whether the user stopped this run.
        bool stopped() const;

    private:
        bool counted_ = false;
        bool outermost_ = false;
    };

    static int noticeDelayMs();
    /// A delay of 0 or less restores the default (tests use a short one).
    static void setNoticeDelayMs(int milliseconds);
    /// Called on the GUI thread each time the notice is shown or refreshed
    /// (tests look at it and press Stop); an empty function removes it.
    static void setNoticeObserver(std::function<void(QWidget* notice)> observer);
    /// Whether a watched run is under way on the GUI thread.
    static bool running();
};

}  // namespace plugin
