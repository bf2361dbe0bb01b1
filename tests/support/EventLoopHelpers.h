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
