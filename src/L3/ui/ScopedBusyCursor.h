#pragma once
// The wait cursor for the length of a scope, for slow work on the GUI
// thread. Each object that shows the cursor pushes one entry on Qt's
// override-cursor stack and pops it when it goes, so nested scopes keep the
// wait cursor until the outermost one ends. GUI thread only.
//
//   ui::ScopedBusyCursor busy(__FILE__, __LINE__);

#include <QString>

namespace ui {

class ScopedBusyCursor {
public:
    /// The file and line name the call site; they do not change the cursor.
    explicit ScopedBusyCursor(const QString& file = QString(), int line = 0);
    ~ScopedBusyCursor();
    ScopedBusyCursor(const ScopedBusyCursor&) = delete;
    ScopedBusyCursor& operator=(const ScopedBusyCursor&) = delete;

    /// Whether objects made from now on show the cursor (true at start).
    static void setEnabled(bool enabled);
    static bool enabled();
    /// Pops one wait cursor (whoever pushed it) and processes pending
    /// events; nothing when no override cursor is set.
    static void reset();

private:
    bool active_ = false;
    static bool enabled_;
};

}  // namespace ui
