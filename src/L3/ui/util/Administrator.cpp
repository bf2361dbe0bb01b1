/*
 * Decides whether the current user is an administrator and shows refusals and database errors in
 * message boxes. administratorMay() asks currentUserIsAdministrator() and, on a no, logs, calls
 * tellRefused() and returns false, so a caller only has to stop. Each kind of message keeps its
 * own static QPointer to a box, and tellInBox() either extends the open box or makes a new one.
 */
#include "ui/util/Administrator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include "L5/lib/SecurityManager.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "logging/LogManager.h"
#include "util/SystemUtil.h"

namespace ui {
namespace util {

namespace {
// Holds the check set for tests in a function-local static, made on first use; while it is empty,
// the real rule applies.
std::function<bool()>& administratorCheck() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

void setAdministratorCheckForTesting(std::function<bool()> check) {
    administratorCheck() = std::move(check);
}

bool currentUserIsAdministrator() {
    if (const std::function<bool()>& check = administratorCheck()) {
        return check();
    }
    if (SecurityManager::checksOn()) {
        return SecurityManager::userHasAccess(QStringLiteral("VORN_ADMIN"), QStringLiteral("Admin"),
                                              ::util::username());
    }
    // An unset key counts as no, so a missing setting refuses.
    if (!config::ConfigManager::contains(config::constants::configVornIsAdmin)) {
        return false;
    }
    return config::ConfigManager::config(config::constants::configVornIsAdmin)->value().toBool();
}

bool administratorMay(const QString& what) {
    if (currentUserIsAdministrator()) {
        return true;
    }
    VN_LOG_WARNING(QStringLiteral("Refused for %1, who is not a farm administrator: %2")
                       .arg(::util::username(), what));
    tellRefused(QObject::tr("Refused: %1 is for farm administrators only.").arg(what));
    return false;
}

namespace {

// The box of `box` shows the reason, or gains it as a line while it is
// open, so that a batch of failures shows one box.
void tellInBox(QPointer<QMessageBox>& box, const QString& objectName, const QString& title,
               const QString& reason) {
    if (box && box->isVisible()) {
        // Whole lines are compared, so a reason already told adds no second line.
        const QStringList told = box->text().split(QLatin1Char('\n'));
        if (!told.contains(reason)) {
            box->setText(box->text() + QLatin1Char('\n') + reason);
        }
        return;
    }
    box = new QMessageBox(QMessageBox::Warning, title, reason, QMessageBox::Ok,
                          QApplication::activeWindow());
    box->setObjectName(objectName);
    // Reasons name keys and variables the user typed, and the database's
    // own words.
    box->setTextFormat(Qt::PlainText);
    // Closing deletes the box and the QPointer turns null, so the next reason opens a fresh one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

void tellRefused(const QString& reason) {
    static QPointer<QMessageBox> box;
    tellInBox(box, QStringLiteral("refusalMessage"), QObject::tr("Not allowed"), reason);
}

void tellDatabaseFailure(const QString& reason) {
    // Widgets belong to the GUI thread: another thread queues the call with its own copy of the
    // reason, and the second pass goes on below.
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(
            qApp, [reason] { tellDatabaseFailure(reason); }, Qt::QueuedConnection);
        return;
    }
    static QPointer<QMessageBox> box;
    tellInBox(box, QStringLiteral("databaseFailureMessage"), QObject::tr("Database error"), reason);
}

}  // namespace util
}  // namespace ui
