#include "python/PythonInclude.h"
// clang-format off
#include "plugin/PluginWatchdog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "ui/dialog/StillRunningDialog.h"
// clang-format on

namespace plugin {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRefresh = std::chrono::milliseconds(100);

/// What the watchdog thread and the GUI thread share (under the mutex), and
/// what only the GUI thread touches (below it).
struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool threadStarted = false;
    quint64 generation = 0;  // of the watched run; a new run takes the next
    bool armed = false;
    Clock::time_point due;
    bool callQueued = false;

    std::atomic<int> delayMs{PluginWatchdog::defaultNoticeDelayMs};

    // GUI thread only.
    int depth = 0;
    QString pluginName;
    QElapsedTimer elapsed;
    bool stopRequested = false;
    bool inCall = false;
    QPointer<ui::dialog::StillRunningDialog> notice;
    std::function<void(QWidget*)> observer;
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

int pendingCall(void* arg);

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
        if (s.callQueued) {
            continue;
        }
        // The run outlasted the delay: one call at a time is asked for.
        s.callQueued = true;
        const quint64 generation = s.generation;
        lock.unlock();
        // Asked for while this thread holds the interpreter lock: a call
        // added from another thread does not by itself break into a loop
        // of the GUI thread's (the interpreter marks it for the main thread
        // only when that thread takes the lock again, which it does once
        // this thread lets go). Taking the lock makes the GUI thread hand
        // it over at its next switch interval.
        if (!Py_IsInitialized()) {
            lock.lock();
            s.callQueued = false;
            continue;
        }
        const PyGILState_STATE gil = PyGILState_Ensure();
        const int added = Py_AddPendingCall(
            &pendingCall, reinterpret_cast<void*>(static_cast<std::uintptr_t>(generation)));
        PyGILState_Release(gil);
        lock.lock();
        if (added != 0) {
            s.callQueued = false;
        }
    }
}

void ensureThread() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.threadStarted) {
        s.threadStarted = true;
        std::thread(watchdogLoop).detach();
    }
}

int raiseStop() {
    PyErr_SetString(PyExc_KeyboardInterrupt, "the plug-in was stopped by the user");
    return -1;
}

void showNotice(State& s) {
    if (!s.notice) {
        QWidget* parent = PluginManager::me()->mainWindow();
        s.notice = new ui::dialog::StillRunningDialog(s.pluginName, parent);
        s.notice->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(s.notice.data(), &ui::dialog::StillRunningDialog::stopRequested, [] {
            State& st = state();
            st.stopRequested = true;
            VN_LOG_WARNING(QStringLiteral("Stopping the plug-in %1 (running for "
                                          "%2 ms)")
                               .arg(st.pluginName)
                               .arg(st.elapsed.elapsed()));
        });
        VN_LOG_WARNING(QStringLiteral("The plug-in %1 is still running after %2 ms")
                           .arg(s.pluginName)
                           .arg(s.elapsed.elapsed()));
        s.notice->show();
        s.notice->raise();
    }
    s.notice->setElapsed(s.elapsed.elapsed());
    if (s.observer) {
        s.observer(s.notice);
    }
}

/// Made by the interpreter on the GUI thread, holding the interpreter lock,
/// between two steps of the running plug-in.
int pendingCall(void* arg) {
    State& s = state();
    const auto generation = static_cast<quint64>(reinterpret_cast<std::uintptr_t>(arg));
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.callQueued = false;
        // A call asked for a run that has ended meanwhile does nothing.
        if (!s.armed || s.generation != generation) {
            return 0;
        }
    }
    if (!onGuiThread() || s.inCall) {
        return 0;
    }
    if (s.stopRequested) {
        return raiseStop();
    }
    s.inCall = true;
    showNotice(s);
    // The window paints and the notice answers; Python that events start
    // here runs on this thread, which holds the lock already.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    s.inCall = false;
    return s.stopRequested ? raiseStop() : 0;
}

}  // namespace

PluginWatchdog::Watch::Watch(const QString& pluginName) {
    if (!onGuiThread()) {
        return;
    }
    State& s = state();
    counted_ = true;
    if (s.depth++ > 0) {
        return;
    }
    outermost_ = true;
    s.pluginName = pluginName;
    s.stopRequested = false;
    s.elapsed.start();
    ensureThread();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.generation;
    s.armed = true;
    s.due = Clock::now() + std::chrono::milliseconds(s.delayMs.load());
    s.wake.notify_one();
}

PluginWatchdog::Watch::~Watch() {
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
    if (s.notice) {
        s.notice->hide();
        s.notice->deleteLater();
        s.notice.clear();
    }
    s.stopRequested = false;
}

bool PluginWatchdog::Watch::stopped() const {
    return outermost_ && state().stopRequested;
}

int PluginWatchdog::noticeDelayMs() {
    return state().delayMs.load();
}

void PluginWatchdog::setNoticeDelayMs(int milliseconds) {
    state().delayMs.store(milliseconds > 0 ? milliseconds : defaultNoticeDelayMs);
}

void PluginWatchdog::setNoticeObserver(std::function<void(QWidget*)> observer) {
    state().observer = std::move(observer);
}

bool PluginWatchdog::running() {
    return state().depth > 0;
}

}  // namespace plugin
