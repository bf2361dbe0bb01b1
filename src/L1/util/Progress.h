#pragma once
// A progress reporter: its signal carries a fraction done and a line of
// text, the values a progress dialog's updateProgress slot takes. GUI
// thread only.

#include <QObject>
#include <QString>

#include "type/Float32.h"

namespace util {

class Progress : public QObject {
    Q_OBJECT
public:
    explicit Progress(QObject* parent = nullptr);

    /// Emits updated(), then lets pending events run, so the window
    /// repaints while the caller keeps the GUI thread busy; the caller
    /// must be ready for other GUI events to be handled here.
    void update(type::float32 percentComplete, const QString& text) const;

signals:
    void updated(type::float32 percentComplete, const QString& text) const;
};

}  // namespace util
