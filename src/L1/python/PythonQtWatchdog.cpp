#include "python/PythonInclude.h"
// clang-format off
#include "python/PythonQtWatchdog.h"

#include <pthread.h>
#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "logging/LogManager.h"
#include "python/PythonQtGil.h"
// clang-format on

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRefresh = std::chrono::milliseconds(100);
// The longest a turn of the event loop keeps the run's code waiting.
constexpr int kTurnMs = 50;

int watchSignal() {
    // A real-time signal nothing else of the program uses; its default
    // action never matters, the handler is installed before the first one.
    return SIGRTMIN + 4;
}

/// What the watchdog thread and the GUI thread share (under the mutex), and
/// what only the GUI thread touches (below it).
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool threadStarted = false;
    bool armed = false;
    Clock::time_point watchFrom;  // the run's first turn is due then
    Clock::time_point due;        // the next interruption
    bool callQueued = false;
    bool useSignal = false;
    pthread_t guiThread{};

    std::atomic<int> responsiveMs{PythonQtWatchdog::defaultResponsiveDelayMs};
    std::atomic<int> noticeMs{PythonQtWatchdog::defaultNoticeDelayMs};
    std::atomic<int> abandonMs{PythonQtWatchdog::defaultAbandonDelayMs};

    // GUI thread only.
    bool handlerInstalled = false;
    int depth = 0;
    QString owner;
    QElapsedTimer elapsed;
    bool stopRequested = false;
    QElapsedTimer sinceStop;
    bool abandoned = false;
    bool noticeShown = false;
    bool inTurn = false;
    int refusals = 0;
    PythonQtWatchdog::Face face;
};

State& state() {
    // Never destroyed: the watchdog thread may still wait on it at exit.
    static State* s = new State();
    return *s;
}

bool onGuiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void hideNotice(State& s) {
    if (s.noticeShown && s.face.hideNotice) {
        s.face.hideNotice();
    }
    s.noticeShown = false;
}

/// One turn, made by the interpreter on the GUI thread holding the
/// interpreter lock between two steps of the running code. Returns -1 with
/// KeyboardInterrupt set when the run is to stop.
int turn() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.callQueued = false;
        // Left over from a run that has ended, or early for this one.
        if (!s.armed || Clock::now() < s.watchFrom) {
            return 0;
        }
    }
    if (!onGuiThread() || s.inTurn || s.depth == 0) {
        return 0;
    }
    const qint64 elapsed = s.elapsed.elapsed();
    if (s.stopRequested && !s.abandoned && s.sinceStop.elapsed() >= s.abandonMs.load()) {
        s.abandoned = true;
        hideNotice(s);
        VN_LOG_WARNING(QStringLiteral("The plug-in %1 did not stop %2 ms after Stop; it is given "
                                      "up and what it returns will be dropped")
                           .arg(s.owner)
                           .arg(s.sinceStop.elapsed()));
        if (s.face.abandoned) {
            s.face.abandoned(s.owner);
        }
    }
    const bool notice = !s.abandoned && elapsed >= s.noticeMs.load();
    if (notice) {
        if (!s.noticeShown) {
            VN_LOG_WARNING(QStringLiteral("The plug-in %1 is still running after %2 ms")
                               .arg(s.owner)
                               .arg(elapsed));
        }
        s.noticeShown = true;
        if (s.face.showNotice) {
            s.face.showNotice(s.owner, elapsed, s.stopRequested);
        }
    }
    // Before the notice the user's input waits for the run to end; with the
    // notice up the notice takes it; once the run is given up the window does.
    const QEventLoop::ProcessEventsFlags flags =
        notice || s.abandoned ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    s.inTurn = true;
    {
        // Other threads' Python goes on meanwhile; Python that the events
        // start here on this thread is refused (see Run).
        PyThreadState* saved = PyEval_SaveThread();
        QCoreApplication::processEvents(flags, kTurnMs);
        PyEval_RestoreThread(saved);
    }
    s.inTurn = false;
    if (s.stopRequested) {
        PyErr_SetString(PyExc_KeyboardInterrupt, "the plug-in was stopped by the user");
        return -1;
    }
    return 0;
}

PyObject* signalHandler(PyObject*, PyObject*) {
    if (turn() < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

int pendingCall(void*) {
    return turn();
}

PyMethodDef handlerDefinition = {"_vn_watchdog_turn", &signalHandler, METH_VARARGS, nullptr};

/// The signal's Python handler, installed from the GUI thread (the
/// interpreter runs signal handlers on the thread that started it only;
/// where that is another thread the watchdog asks for pending calls).
void installHandler(State& s) {
    if (s.handlerInstalled || !Py_IsInitialized()) {
        return;
    }
    s.handlerInstalled = true;
    PythonQtGil gil;
    PyObject* handler = PyCFunction_New(&handlerDefinition, nullptr);
    PyObject* module = PyImport_ImportModule("signal");
    PyObject* old = handler && module
                        ? PyObject_CallMethod(module, "signal", "iO", watchSignal(), handler)
                        : nullptr;
    const bool installed = old != nullptr;
    if (!installed) {
        PyErr_Clear();
        VN_LOG_INFO(
            QStringLiteral("The Python watchdog works by pending calls: the GUI thread "
                           "is not the interpreter's main thread"));
    }
    Py_XDECREF(old);
    Py_XDECREF(module);
    Py_XDECREF(handler);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.useSignal = installed;
    s.guiThread = pthread_self();
}

void watchdogLoop() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (true) {
        if (!s.armed) {
            s.wake.wait(lock);
            continue;
        }
        if (Clock::now() < s.due) {
            s.wake.wait_until(lock, s.due);
            continue;
        }
        s.due = Clock::now() + kRefresh;
        // One interruption at a time: code inside a C call that does not
        // come back to Python is not helped by more.
        if (s.callQueued) {
            continue;
        }
        s.callQueued = true;
        if (s.useSignal) {
            pthread_kill(s.guiThread, watchSignal());
            continue;
        }
        lock.unlock();
        // Asked for while this thread holds the interpreter lock: a call
        // added from another thread does not by itself break into a loop
        // of the GUI thread's (the interpreter marks it for the main thread
        // only when that thread takes the lock again, which it does once
        // this thread lets go).
        int added = -1;
        if (Py_IsInitialized()) {
            const PyGILState_STATE gil = PyGILState_Ensure();
            added = Py_AddPendingCall(&pendingCall, nullptr);
            PyGILState_Release(gil);
        }
        lock.lock();
        if (added != 0) {
            s.callQueued = false;
        }
    }
}

void ensureThread(State& s) {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.threadStarted) {
        s.threadStarted = true;
        std::thread(watchdogLoop).detach();
    }
}

}  // namespace

PythonQtWatchdog::Run::Run(const QString& owner) {
    if (!onGuiThread()) {
        return;
    }
    State& s = state();
    if (s.inTurn) {
        admitted_ = false;
        refusedBy_ = s.owner;
        if (s.refusals++ == 0) {
            VN_LOG_WARNING(QStringLiteral("%1 was not run: the plug-in %2 is still running")
                               .arg(owner, s.owner));
        }
        return;
    }
    counted_ = true;
    if (s.depth++ > 0) {
        return;
    }
    outermost_ = true;
    s.owner = owner;
    s.stopRequested = false;
    s.abandoned = false;
    s.noticeShown = false;
    s.refusals = 0;
    s.elapsed.start();
    installHandler(s);
    ensureThread(s);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.armed = true;
    s.callQueued = false;
    s.watchFrom = Clock::now() +
                  std::chrono::milliseconds(std::min(s.responsiveMs.load(), s.noticeMs.load()));
    s.due = s.watchFrom;
    s.wake.notify_one();
}

PythonQtWatchdog::Run::~Run() {
    if (!counted_) {
        return;
    }
    State& s = state();
    --s.depth;
    if (!outermost_) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.armed = false;
        s.wake.notify_one();
    }
    hideNotice(s);
    if (s.abandoned) {
        VN_LOG_WARNING(QStringLiteral("The plug-in %1 that was given up ended after %2 ms; what "
                                      "it returned is dropped")
                           .arg(s.owner)
                           .arg(s.elapsed.elapsed()));
    }
    if (s.refusals > 1) {
        VN_LOG_WARNING(QStringLiteral("%1 Python runs were not run while the plug-in %2 ran")
                           .arg(s.refusals)
                           .arg(s.owner));
    }
    s.refusals = 0;
}

bool PythonQtWatchdog::Run::stopped() const {
    return counted_ && state().stopRequested;
}

bool PythonQtWatchdog::Run::abandoned() const {
    return counted_ && state().abandoned;
}

void PythonQtWatchdog::setFace(Face face) {
    state().face = std::move(face);
}

void PythonQtWatchdog::requestStop() {
    State& s = state();
    if (s.depth == 0 || s.stopRequested) {
        return;
    }
    s.stopRequested = true;
    s.sinceStop.start();
    VN_LOG_WARNING(QStringLiteral("Stopping the plug-in %1 (running for %2 ms)")
                       .arg(s.owner)
                       .arg(s.elapsed.elapsed()));
}

int PythonQtWatchdog::noticeDelayMs() {
    return state().noticeMs.load();
}

void PythonQtWatchdog::setNoticeDelayMs(int milliseconds) {
    state().noticeMs.store(milliseconds > 0 ? milliseconds : defaultNoticeDelayMs);
}

void PythonQtWatchdog::setResponsiveDelayMs(int milliseconds) {
    state().responsiveMs.store(milliseconds > 0 ? milliseconds : defaultResponsiveDelayMs);
}

void PythonQtWatchdog::setAbandonDelayMs(int milliseconds) {
    state().abandonMs.store(milliseconds > 0 ? milliseconds : defaultAbandonDelayMs);
}

int PythonQtWatchdog::abandonDelayMs() {
    return state().abandonMs.load();
}

bool PythonQtWatchdog::running() {
    return state().depth > 0;
}

bool PythonQtWatchdog::paused() {
    return state().inTurn;
}

QString PythonQtWatchdog::runningOwner() {
    const State& s = state();
    return s.depth > 0 ? s.owner : QString();
}
