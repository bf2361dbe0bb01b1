#include "L4/preference/StoreSettings.h"

#include <QMap>

#include "config/ConfigManager.h"
#include "config/LocalConfig.h"
#include "config/MemoryConfig.h"
#include "util/Memory.h"

namespace preference {
namespace settings {

std::shared_ptr<config::IConfig> memoryOnlySetting(const type::ConfigDetail& detail) {
    // A secret must never become a local (file) setting, which is what the
    // catalogue makes of an unknown declaration: it is registered as a
    // memory setting before every use. One object per key is kept here, so
    // that a rebuild of the catalogue (central preferences switched on or
    // off) keeps the value.
    static QMap<QString, std::shared_ptr<config::IConfig>> settings;
    std::shared_ptr<config::IConfig>& setting =
        settings[detail.area + QLatin1Char('/') + detail.key];
    if (!setting) {
        auto made = ::util::newPtr<config::pack::MemoryConfig>(detail);
        made->dissallowSetByEnvironment();
        made->setValue(detail.defaultValue, true);
        setting = made;
    }
    if (config::ConfigManager::catalog().value(detail.area).value(detail.key) != setting) {
        config::ConfigManager::addConfig(setting);
    }
    return setting;
}

std::shared_ptr<config::IConfig> localSetting(const type::ConfigDetail& detail) {
    // Registered here, not through the catalogue's first-use path, which
    // would set the default over the value the settings file holds.
    if (!config::ConfigManager::contains(detail)) {
        auto made = ::util::newPtr<config::pack::LocalConfig>(detail);
        made->setAvailableInPreferences(detail.availableInPreferences);
        config::ConfigManager::addConfig(made);
    }
    return config::ConfigManager::config(detail);
}

namespace {

std::shared_ptr<config::IConfig> passwordSetting() {
    return memoryOnlySetting(storePassword);
}

}  // namespace

QString login() {
    const QString name = localSetting(storeLogin)->value().toString();
    return name.isEmpty() ? storeLogin.defaultValue.toString() : name;
}

int port() {
    bool ok = false;
    const int value = localSetting(storePort)->value().toInt(&ok);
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
