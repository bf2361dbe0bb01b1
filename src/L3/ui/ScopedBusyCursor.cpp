#include "ui/ScopedBusyCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace ui {

bool ScopedBusyCursor::enabled_ = true;

namespace {
// Without a GUI application (a core-only tool or test) there is no cursor.
bool haveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
}  // namespace

ScopedBusyCursor::ScopedBusyCursor(const QString& /*file*/, int /*line*/)
    : active_(enabled_ && haveGuiApplication()) {
    if (active_) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QCoreApplication::processEvents();
    }
}

ScopedBusyCursor::~ScopedBusyCursor() {
    if (!active_) {
        return;
    }
    try {
        QGuiApplication::restoreOverrideCursor();
        QCoreApplication::processEvents();
    } catch (...) {
        // A destructor runs during unwinding too: nothing may leave it.
    }
}

void ScopedBusyCursor::setEnabled(bool enabled) {
    enabled_ = enabled;
}

bool ScopedBusyCursor::enabled() {
    return enabled_;
}

void ScopedBusyCursor::reset() {
    if (!haveGuiApplication() || QGuiApplication::overrideCursor() == nullptr) {
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

}  // namespace ui
