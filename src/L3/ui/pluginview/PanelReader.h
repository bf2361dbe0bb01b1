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
// A read that has not returned within the read limit is stopped
// (KeyboardInterrupt, as the notice's Stop raises it; done then gets None
// and why); one that ignores that is given up after the watchdog's abandon
// delay: done gets None and why at once, the window says so in its error
// bar, and what the read returns when it ends is dropped. The panel's next
// read starts once the one given up has ended, so that a panel holds at
// most one thread of the pool.
//
// Lives and is called on the GUI thread.
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "python/PythonQtObjectPtr.h"

class PythonThreadRun;

namespace plugin {
class BackgroundPluginWatch;
}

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

    /// How long a read may run before it is stopped (a limit of 0 or less
    /// restores the default, 60 s; tests use a short one).
    static int readLimitMs();
    static void setReadLimitMs(int milliseconds);

private:
    void start();
    void finished(quint64 asked, const QVariantList& answer);
    void giveUp();
    /// Calls done with `result` and `error`, logging a new failure once.
    void answer(const QVariant& result, const QString& error);

    QString what_;
    PythonQtObjectPtr run_;  // calls work, catching what it raises
    PythonQtObjectPtr work_;
    PythonQtObjectPtr done_;
    quint64 requested_ = 0;
    bool inFlight_ = false;
    // The read in flight and its watch; a read given up is answered already.
    plugin::BackgroundPluginWatch* watch_ = nullptr;
    bool givenUp_ = false;
    QString loggedFailure_;
};

}  // namespace widget
}  // namespace ui
