#pragma once
// The wait cursor for the length of a scope: slow work on the GUI thread
// shows it, and nested scopes keep it until the outermost one ends.

#include <QApplication>
#include <QCursor>

namespace ui {

class ScopedBusyCursor {
public:
    ScopedBusyCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~ScopedBusyCursor() {
        if (active_) {
            QApplication::restoreOverrideCursor();
        }
    }
    ScopedBusyCursor(const ScopedBusyCursor&) = delete;
    ScopedBusyCursor& operator=(const ScopedBusyCursor&) = delete;

private:
    bool active_ = false;
};

}  // namespace ui
