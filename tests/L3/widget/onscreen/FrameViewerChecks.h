#pragma once

// What the frame-viewer window programs share: their CHECK lines, waiting on
// the event loop, and comparing colours on the screen.

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace screencheck {

/// The checks that failed so far.
inline int& failures() {
    static int count = 0;
    return count;
}

/// Prints "CHECK <name> ok|FAIL <detail>" and counts a failure.
inline void check(const char* name, bool ok, const QString& detail = QString()) {
    std::printf("CHECK %s %s %s\n", name, ok ? "ok" : "FAIL", qPrintable(detail));
    std::fflush(stdout);
    failures() += ok ? 0 : 1;
}

template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

inline float toLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

inline bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString rgb(const QColor& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

}  // namespace screencheck
