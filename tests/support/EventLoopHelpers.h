#pragma once

// Bounded waits that keep the calling thread's event loop running.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vntest {

/// Processes events until the condition holds; false when timeoutMs passed.
template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

/// Whether a QSignalSpy holds a signal: one it caught already, or one
/// within timeoutMs. QSignalSpy::wait counts only the signals that come
/// while it waits: a signal emitted while the code under test ran the event
/// loop itself (a busy cursor lets pending events run, and so does every
/// spinUntil) is missed, and wait() then sits out its whole time-out. Clear
/// the spy before the action whose signal is awaited.
template <typename Spy>
bool caught(Spy& spy, int timeoutMs = 5000) {
    return !spy.isEmpty() || spy.wait(timeoutMs);
}

/// Processes events for the given time.
inline void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace vntest
