#pragma once
// Keeps Python that does not return from taking the window. The interpreter
// runs plug-ins, panels, submission hooks and level functions on the GUI
// thread, so while one spins the event loop is not turned. Every entry from
// C++ into Python code (PythonQtObjectPtr's evaluations and calls) is one
// Run; only the outermost run of the GUI thread is watched.
//
// A watchdog thread notes when that run has lasted a while and from then on
// interrupts the GUI thread every 100 ms with a signal whose Python handler
// is ours (so a long time.sleep or a blocking wait of Python's own is broken
// into too, not only a loop of bytecodes). The handler runs on the GUI
// thread between two steps of the running code and turns the event loop
// once, with the interpreter lock let go:
//
//  - after the responsive delay (1 s) without the user's input, so the
//    window paints and answers the window manager;
//  - after the notice delay (3 s) with the "still running" notice shown by
//    the face the plug-in layer sets (modal: the window paints, the notice
//    takes the input);
//  - once the user pressed Stop, KeyboardInterrupt is raised into the code
//    after each turn; a run that has not ended the abandon delay (2 s) after
//    Stop is abandoned: the notice goes, the face says so in the window, the
//    window takes input again (the run's code still gets its slices between
//    turns and its interrupts), and whatever the run returns is dropped by
//    its caller (Run::abandoned()).
//
// While a turn is under way no other Python run starts on the GUI thread:
// such a run is refused (Run::admitted() is false, nothing is evaluated),
// so code that events reach never re-enters a plug-in that is paused below
// it on the same stack.
//
// Code blocked inside one C call that retries its wait (a farm call bounded
// by the client's time-out) gets its turn when that call returns to Python.
// On other threads a Run does nothing: Python on a pool thread is marked by
// a PythonThreadRun, which the GUI thread interrupts.
#include <QString>
#include <functional>

class PythonQtWatchdog {
public:
    static constexpr int defaultResponsiveDelayMs = 1000;
    static constexpr int defaultNoticeDelayMs = 3000;
    static constexpr int defaultAbandonDelayMs = 2000;

    /// Marks a stretch of Python on the GUI thread (its lifetime), run on
    /// behalf of `owner` (the name the notice and the window's messages give).
    class Run {
    public:
        explicit Run(const QString& owner);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        /// False when another run is paused in a turn of the event loop:
        /// this one must evaluate nothing.
        bool admitted() const { return admitted_; }
        /// The owner of the paused run when this one was refused.
        const QString& refusedBy() const { return refusedBy_; }
        /// Whether the user stopped the run this one belongs to.
        bool stopped() const;
        /// Whether the run this one belongs to ignored Stop and was given
        /// up: what it returns must not be used.
        bool abandoned() const;

    private:
        bool admitted_ = true;
        bool counted_ = false;
        bool outermost_ = false;
        QString refusedBy_;
    };

    /// What the window shows of a watched run; the plug-in layer sets it.
    /// Every member is called on the GUI thread and may be empty.
    struct Face {
        /// Shown or refreshed while a run lasts past the notice delay.
        std::function<void(const QString& owner, qint64 elapsedMs, bool stopping)> showNotice;
        /// The run ended, or was abandoned.
        std::function<void()> hideNotice;
        /// The run ignored Stop and is given up.
        std::function<void(const QString& owner)> abandoned;
    };
    static void setFace(Face face);

    /// The notice's Stop: interrupts the watched run.
    static void requestStop();

    static int noticeDelayMs();
    /// A delay of 0 or less restores the default (tests use short ones).
    static void setNoticeDelayMs(int milliseconds);
    static void setResponsiveDelayMs(int milliseconds);
    static void setAbandonDelayMs(int milliseconds);
    /// How long a run may go on after Stop before it is given up.
    static int abandonDelayMs();

    /// Whether a watched run is under way on the GUI thread.
    static bool running();
    /// Whether a run is paused below a turn of the event loop now, so that
    /// a new run would be refused.
    static bool paused();
    /// The owner of the watched run; empty when none runs.
    static QString runningOwner();
};
