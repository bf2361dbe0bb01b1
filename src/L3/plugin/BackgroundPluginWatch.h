#pragma once
// The window's guard of plug-in Python that runs on a pool thread (a menu
// plug-in's run in the background, a panel's read), which the GUI thread's
// watchdog does not see. The Python is marked by a PythonThreadRun; this
// follows it from the GUI thread every 100 ms:
//
//  - a run the user started (Asked) gets the "still running" notice after
//    the notice delay, not modal (the window works on), with its Stop;
//  - work nobody started by hand (Limited, a panel's read) is stopped once
//    it has run for its limit, as Stop would stop it.
//
// A stopped run gets KeyboardInterrupt every 100 ms until it ends; one
// that has not ended the abandon delay after the stop is given up (and
// still interrupted): the notice goes and the abandoned handler runs (the
// caller tells the window and drops what the run returns when it ends). The caller calls finish()
// when the run's completion arrives. GUI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class PythonThreadRun;

namespace ui {
namespace dialog {
class StillRunningDialog;
}
}  // namespace ui

namespace plugin {

class BackgroundPluginWatch : public QObject {
    Q_OBJECT
public:
    enum class Kind { Asked, Limited };

    BackgroundPluginWatch(const QString& owner, std::shared_ptr<PythonThreadRun> run, Kind kind,
                          int limitMs, QObject* parent);
    ~BackgroundPluginWatch() override;

    void setAbandonedHandler(std::function<void()> handler) { onAbandoned_ = std::move(handler); }
    /// Stops the run as the notice's Stop does.
    void stop();
    /// The run's completion came: nothing more is watched.
    void finish();

    bool stopped() const { return stopped_; }
    bool abandoned() const { return abandoned_; }
    const QString& owner() const { return owner_; }

private:
    void tick();
    void hideNotice();

    const QString owner_;
    const std::shared_ptr<PythonThreadRun> run_;
    const Kind kind_;
    const int limitMs_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    QElapsedTimer sinceStop_;
    bool stopped_ = false;
    bool abandoned_ = false;
    bool finished_ = false;
    QPointer<ui::dialog::StillRunningDialog> notice_;
    std::function<void()> onAbandoned_;
};

}  // namespace plugin
