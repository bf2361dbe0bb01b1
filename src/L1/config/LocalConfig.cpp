#include "config/LocalConfig.h"

#include <QSettings>

#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "util/Memory.h"

namespace config {
namespace pack {

type::ConfigDetail prototypeDetail() {
    return type::ConfigDetail(constants::configInternalAreaName, QString(), QString(), QString(),
                              QString(), false, 0, false);
}

LocalConfig::LocalConfig() : IConfig(prototypeDetail()) {
    assignValue(details().defaultValue);
}

LocalConfig::LocalConfig(const type::ConfigDetail& detail) : IConfig(detail) {
    assignValue(detail.defaultValue);
    if (detail.key.isEmpty()) {
        return;
    }
    const std::shared_ptr<QSettings> store = InternalConfigManager::settings(false);
    if (!store->contains(detail.key)) {
        store_();
    }
}

void LocalConfig::store_() {
    const type::ConfigDetail& detail = details();
    if (detail.key.isEmpty()) {
        return;
    }
    VN_ASSERT(!detail.area.isEmpty(), QStringLiteral("LocalConfig area is empty"));
    VN_ASSERT(!detail.key.isEmpty(),
              QStringLiteral("LocalConfig id is empty (area: %1)").arg(detail.area));
    VN_ASSERT(!detail.label.isEmpty(),
              QStringLiteral("LocalConfig name is empty (area: %1 key: %2)")
                  .arg(detail.area, detail.key));
    const std::shared_ptr<QSettings> store = InternalConfigManager::settings(false);
    store->setValue(detail.key, currentValue());
    store->sync();
    unsaved_ = store->status() != QSettings::NoError;
}

void LocalConfig::restore_() {
    const type::ConfigDetail& detail = details();
    if (detail.key.isEmpty()) {
        return;
    }
    const std::shared_ptr<QSettings> store = InternalConfigManager::settings(false);
    if (InternalConfigManager::isStatelessStore(*store)) {
        assignValue(detail.defaultValue);
    } else if (!unsaved_) {
        assignValue(store->value(detail.key));
    }
    // Otherwise the setting keeps the value the file did not take (a
    // read-only folder, a full disk) for the run: read back, it would be
    // the file's older value, or none at all for a key written at
    // construction, which would end the program.
}

void LocalConfig::reset_() {
    if (!details().key.isEmpty()) {
        setValue(details().defaultValue);
    }
}

QString LocalConfig::type_() const {
    return constants::configLocalConfigTypeName;
}

std::shared_ptr<IConfig> LocalConfig::makeConfig_(const type::ConfigDetail& detail) const {
    return util::newPtr<LocalConfig>(detail);
}

}  // namespace pack
}  // namespace config
