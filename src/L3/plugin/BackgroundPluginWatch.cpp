/*
 * Follows one background Python run with a timer whose tick() works through three stages: running,
 * stopped and given up. stop() moves a running watch to the second stage, whether the notice, the
 * limit or a caller asks for it, and tick() alone moves it to the third. finish() ends any stage
 * by halting the timer; without it the ticks go on until the watch is destroyed, even after the
 * run was given up. One clock counts from construction, the other from the stop.
 */
#include "plugin/BackgroundPluginWatch.h"

#include <QMainWindow>
#include <utility>

#include "logging/LogManager.h"
#include "plugin/PluginManager.h"
#include "plugin/PluginWatchdog.h"
#include "python/PythonQtWatchdog.h"
#include "python/PythonThreadRun.h"
#include "ui/dialog/StillRunningDialog.h"

namespace plugin {

namespace {
// Limits are only looked at on a tick, so a limit of 250 ms is acted on at about 300 ms.
constexpr int kTickMs = 100;
}  // namespace

BackgroundPluginWatch::BackgroundPluginWatch(const QString& owner,
                                             std::shared_ptr<PythonThreadRun> run, Kind kind,
                                             int limitMs, QObject* parent)
    : QObject(parent), owner_(owner), run_(std::move(run)), kind_(kind), limitMs_(limitMs) {
    elapsed_.start();
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &BackgroundPluginWatch::tick);
    timer_.start();
}

BackgroundPluginWatch::~BackgroundPluginWatch() {
    hideNotice();
}

void BackgroundPluginWatch::stop() {
    // A second stop must not restart sinceStop_, or repeated requests would keep pushing the
    // abandon delay back.
    if (stopped_ || finished_) {
        return;
    }
    stopped_ = true;
    sinceStop_.start();
    VN_LOG_WARNING(QStringLiteral("Stopping the plug-in %1 (running in the background for %2 ms)")
                       .arg(owner_)
                       .arg(elapsed_.elapsed()));
    if (notice_) {
        notice_->setStopping();
    }
    run_->interrupt();
}

void BackgroundPluginWatch::finish() {
    finished_ = true;
    timer_.stop();
    hideNotice();
}

void BackgroundPluginWatch::hideNotice() {
    if (notice_) {
        notice_->hide();
        // Deletion waits for the event loop, so the dialog is not destroyed in the middle of a
        // call of its own.
        notice_->deleteLater();
        notice_.clear();
    }
}

void BackgroundPluginWatch::tick() {
    if (finished_) {
        return;
    }
    if (abandoned_) {
        run_->interrupt();  // it may still end
        return;
    }
    const qint64 elapsed = elapsed_.elapsed();
    if (!stopped_) {
        if (kind_ == Kind::Limited && elapsed >= limitMs_) {
            VN_LOG_WARNING(
                QStringLiteral("%1 did not return within %2 ms").arg(owner_).arg(limitMs_));
            stop();
            return;
        }
        if (kind_ == Kind::Asked && elapsed >= PythonQtWatchdog::noticeDelayMs()) {
            if (!notice_) {
                VN_LOG_WARNING(
                    QStringLiteral("The plug-in %1 is still running in the background after %2 ms")
                        .arg(owner_)
                        .arg(elapsed));
                notice_ = new ui::dialog::StillRunningDialog(
                    owner_, PluginManager::me()->mainWindow(), true);
                // Closing must not delete the notice: notice_ would turn null and the next tick
                // would open a new one.
                notice_->setAttribute(Qt::WA_DeleteOnClose, false);
                connect(notice_.data(), &ui::dialog::StillRunningDialog::stopRequested, this,
                        &BackgroundPluginWatch::stop);
                notice_->show();
            }
            notice_->setElapsed(elapsed);
            PluginWatchdog::observeNotice(notice_);
        }
        return;
    }
    // Stopped: interrupted again until it ends (code that caught one
    // interrupt meets the next), given up after the abandon delay.
    if (sinceStop_.elapsed() < PythonQtWatchdog::abandonDelayMs()) {
        run_->interrupt();
        return;
    }
    // Set before the handler runs, so the handler reads abandoned() as true and later ticks cannot
    // call it again.
    abandoned_ = true;
    hideNotice();
    VN_LOG_WARNING(QStringLiteral("The plug-in %1 did not stop %2 ms after it was stopped; it is "
                                  "given up and what it returns will be dropped")
                       .arg(owner_)
                       .arg(sinceStop_.elapsed()));
    if (onAbandoned_) {
        onAbandoned_();
    }
}

}  // namespace plugin
