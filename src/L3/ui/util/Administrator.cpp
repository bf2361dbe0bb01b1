#include "ui/util/Administrator.h"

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
    return false;
}

}  // namespace util
}  // namespace ui
