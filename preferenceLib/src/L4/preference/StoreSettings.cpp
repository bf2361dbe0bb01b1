#include "L4/preference/StoreSettings.h"

#include "config/ConfigManager.h"
#include "config/MemoryConfig.h"
#include "util/Memory.h"

namespace preference {
namespace settings {

namespace {

// The password setting must never become a local (file) setting, which is
// what the catalogue makes of an unknown declaration: it is registered as a
// memory setting before every use. The one object is kept here, so that a
// rebuild of the catalogue (central preferences switched on or off) keeps
// the password.
std::shared_ptr<config::IConfig> passwordSetting() {
    static const std::shared_ptr<config::IConfig> setting = [] {
        auto made = ::util::newPtr<config::pack::MemoryConfig>(storePassword);
        made->dissallowSetByEnvironment();
        made->setValue(storePassword.defaultValue, true);
        return std::static_pointer_cast<config::IConfig>(made);
    }();
    if (config::ConfigManager::catalog().value(storePassword.area).value(storePassword.key) !=
        setting) {
        config::ConfigManager::addConfig(setting);
    }
    return setting;
}

}  // namespace

QString login() {
    const QString name = config::ConfigManager::config(storeLogin)->value().toString();
    return name.isEmpty() ? storeLogin.defaultValue.toString() : name;
}

int port() {
    bool ok = false;
    const int value = config::ConfigManager::config(storePort)->value().toInt(&ok);
    return ok && value > 0 && value < 65536 ? value : storePort.defaultValue.toInt();
}

QString password() {
    return passwordSetting()->value().toString();
}

void setPassword(const QString& password) {
    passwordSetting()->setValue(password, true);
}

}  // namespace settings
}  // namespace preference
