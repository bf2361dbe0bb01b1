#include "ui/util/Administrator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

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

void tellRefused(const QString& reason) {
    static QPointer<QMessageBox> box;
    if (box && box->isVisible()) {
        const QStringList told = box->text().split(QLatin1Char('\n'));
        if (!told.contains(reason)) {
            box->setText(box->text() + QLatin1Char('\n') + reason);
        }
        return;
    }
    box = new QMessageBox(QMessageBox::Warning, QObject::tr("Not allowed"), reason, QMessageBox::Ok,
                          QApplication::activeWindow());
    box->setObjectName(QStringLiteral("refusalMessage"));
    // Reasons name keys and variables the user typed.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace util
}  // namespace ui
