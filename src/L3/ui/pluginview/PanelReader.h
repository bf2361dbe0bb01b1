#pragma once
// Slow reads of a panel plug-in (the farm, a file) off the GUI thread. The
// panel's Python context holds one as `vornui.panel`:
//
//   def count_jobs():                    # a background thread
//       return len(vn.jobinfo(fields=['status']))
//   def shown(count, error):             # the GUI thread, widgets allowed
//       label.setText(error or str(count))
//   vornui.panel.read(count_jobs, shown)
//
// `work()` runs on a thread of the pool with the interpreter lock (the
// farm's calls let go of it while they wait on the network); `done(result,
// error)` then runs on the GUI thread with work's return value and '' or,
// when work raised, None and the exception's text. The result is handed
// over as plain values (numbers, texts, lists and dictionaries of them).
//
// At most one read is in flight per panel. A request that arrives while one
// is reading is kept (the newest work and done) and read once after it; the
// read that was running then belongs to an older request and its result is
// dropped, so what reaches done always answers the newest request. A panel
// destroyed while it reads gets no call. A failure is logged once (at level
// PLUGIN) until a read succeeds or fails for another reason.
//
// Lives and is called on the GUI thread.
#include <QObject>
#include <QString>
#include <QVariant>

#include "python/PythonQtObjectPtr.h"

namespace ui {
namespace widget {

class PanelReader : public QObject {
    Q_OBJECT
public:
    /// `what` names the panel in the log; the reader's helper is defined in
    /// `context`.
    PanelReader(const QString& what, PythonQtObjectPtr context, QObject* parent);

    /// Asks for a read (see above); returns at once.
    Q_INVOKABLE void read(const QVariant& work, const QVariant& done);
    /// Whether a read is in flight or asked for.
    Q_INVOKABLE bool reading() const { return inFlight_; }

private:
    void start();
    void finished(quint64 asked, const QVariantList& answer);

    QString what_;
    PythonQtObjectPtr run_;  // calls work, catching what it raises
    PythonQtObjectPtr work_;
    PythonQtObjectPtr done_;
    quint64 requested_ = 0;
    bool inFlight_ = false;
    QString loggedFailure_;
};

}  // namespace widget
}  // namespace ui
