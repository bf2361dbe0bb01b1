/*
 * Shows the user what the interpreter's watchdog reports. install() hands it three functions,
 * which it calls to show or refresh the notice, to take it away and to report a run given up; the
 * notice's Stop button goes back to it as requestStop(). The notice and its observer live in one
 * shared Face, so there is at most one such notice at a time. Messages for the error bar go
 * through the plug-in manager's window and are dropped while there is none.
 */
#include "plugin/PluginWatchdog.h"

#include <QMainWindow>
#include <QPointer>

#include "logging/LogManager.h"
#include "plugin/IWindowActions.h"
#include "plugin/PluginManager.h"
#include "ui/dialog/StillRunningDialog.h"

namespace plugin {

namespace {

// The notice is a QPointer because its parent, the main window, may delete it first; the pointer
// then reads as null and the next showNotice makes a new one.
struct Face {
    QPointer<ui::dialog::StillRunningDialog> notice;
    std::function<void(QWidget*)> observer;
};

Face& face() {
    static Face f;
    return f;
}

void tellWindow(const QString& message, const QString& details) {
    if (IWindowActions* window = PluginManager::me()->windowActions()) {
        window->setErrorBarMessage(message, details);
    }
}

// Called repeatedly during one run: the first call builds the dialog, later ones only update the
// elapsed time and tell the observer.
void showNotice(const QString& owner, qint64 elapsedMs, bool stopping) {
    Face& f = face();
    if (!f.notice) {
        QWidget* parent = PluginManager::me()->mainWindow();
        f.notice = new ui::dialog::StillRunningDialog(owner, parent);
        // Closing the notice must not destroy it. The object stays, so the following refreshes
        // find it and do not pop it up again during the same run.
        f.notice->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(f.notice.data(), &ui::dialog::StillRunningDialog::stopRequested,
                         [] { PythonQtWatchdog::requestStop(); });
        if (stopping) {
            f.notice->setStopping();
        }
        f.notice->show();
        f.notice->raise();
    }
    f.notice->setElapsed(elapsedMs);
    if (f.observer) {
        f.observer(f.notice);
    }
}

// deleteLater puts the deletion off to the event loop, since this may be reached while the dialog
// is still handling a signal. Clearing the pointer at once makes the next run start with a fresh
// notice.
void hideNotice() {
    Face& f = face();
    if (f.notice) {
        f.notice->hide();
        f.notice->deleteLater();
        f.notice.clear();
    }
}

void abandoned(const QString& owner) {
    tellWindow(QObject::tr("The plug-in \"%1\" did not stop and was left running; what it "
                           "returns is dropped")
                   .arg(owner),
               QObject::tr("The plug-in \"%1\" ignored Stop. The window works on while its "
                           "code still runs; no other plug-in runs until it ends.")
                   .arg(owner));
}

}  // namespace

// Installs the window's functions here too, so a watched run has its notice even if nobody called
// install() before.
PluginWatchdog::Watch::Watch(const QString& pluginName) : run_(pluginName) {
    install();
}

int PluginWatchdog::noticeDelayMs() {
    return PythonQtWatchdog::noticeDelayMs();
}

void PluginWatchdog::setNoticeDelayMs(int milliseconds) {
    PythonQtWatchdog::setNoticeDelayMs(milliseconds);
}

void PluginWatchdog::setNoticeObserver(std::function<void(QWidget*)> observer) {
    face().observer = std::move(observer);
}

bool PluginWatchdog::running() {
    return PythonQtWatchdog::running();
}

// Refuses only while the watchdog is paused, and then both logs and shows the refusal. The caller
// has to skip the run on false; nothing is queued for later.
bool PluginWatchdog::mayStart(const QString& what) {
    if (!PythonQtWatchdog::paused()) {
        return true;
    }
    const QString running = PythonQtWatchdog::runningOwner();
    VN_LOG_WARNING(
        QStringLiteral("%1 was not run: the plug-in %2 is still running").arg(what, running));
    tellWindow(
        QObject::tr("\"%1\" was not run: the plug-in \"%2\" is still running").arg(what, running),
        QString());
    return false;
}

void PluginWatchdog::observeNotice(QWidget* notice) {
    if (face().observer) {
        face().observer(notice);
    }
}

void PluginWatchdog::tellAbandoned(const QString& owner) {
    abandoned(owner);
}

// Does not ask the watchdog, unlike mayStart: the caller has already found the other run and names
// it.
void PluginWatchdog::tellNotRun(const QString& what, const QString& running) {
    VN_LOG_WARNING(
        QStringLiteral("%1 was not run: the plug-in %2 is still running").arg(what, running));
    tellWindow(
        QObject::tr("\"%1\" was not run: the plug-in \"%2\" is still running").arg(what, running),
        QString());
}

// Only the first call has an effect. The flag is function-local, so the functions stay set for the
// rest of the process.
void PluginWatchdog::install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    PythonQtWatchdog::Face f;
    f.showNotice = &showNotice;
    f.hideNotice = &hideNotice;
    f.abandoned = &abandoned;
    PythonQtWatchdog::setFace(std::move(f));
}

}  // namespace plugin
