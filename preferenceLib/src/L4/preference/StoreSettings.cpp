#include "L4/preference/StoreSettings.h"

#include <QMap>

#include "config/ConfigManager.h"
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
    std::shared_ptr<config::IConfig>& setting = settings[detail.area + QLatin1Char('/') + detail.key];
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

namespace {

std::shared_ptr<config::IConfig> passwordSetting() {
    return memoryOnlySetting(storePassword);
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
