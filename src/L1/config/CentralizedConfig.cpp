#include "config/CentralizedConfig.h"

#include "config/Constants.h"
#include "config/IPreferenceStore.h"
#include "config/InternalConfigManager.h"
#include "config/LocalConfig.h"
#include "util/Memory.h"
#include "util/StringUtil.h"
#include "util/SystemUtil.h"

namespace config {
namespace pack {

qint32 CentralizedConfig::cacheTimeoutInMsecs_ = constants::defaultCacheTimeout;

int CentralizedConfig::cacheTimeout() {
    return cacheTimeoutInMsecs_;
}

void CentralizedConfig::setCacheTimeout(int milliseconds) {
    cacheTimeoutInMsecs_ = milliseconds;
}

CentralizedConfig::CentralizedConfig() : IConfig(prototypeDetail()) {}

CentralizedConfig::CentralizedConfig(const type::ConfigDetail& detail)
    : IConfig(detail), username_(::util::username()) {
    if (!detail.area.isEmpty()) {
        const std::shared_ptr<IPreferenceStore> store = preferenceStore();
        std::shared_ptr<preference::Preference> record;
        if (store) {
            record = store->preferenceForUser(detail.key, username_, detail.defaultValue);
            if (!record) {
                store->createPreference(detail.key, detail.label,
                                        ::util::variantToType(detail.defaultValue), 1, 0);
                record = store->preferenceForUser(detail.key, username_, detail.defaultValue);
            }
        }
        if (record) {
            takeRecord(record);
        } else {
            setValid(false);
        }
    }
    lastRead_.start();
}

void CentralizedConfig::takeRecord(const std::shared_ptr<preference::Preference>& record) {
    record_ = record;
    assignValue(record->value());
    setReadOnly(record->mandated());
}

void CentralizedConfig::restore_() {
    if (details().key.isEmpty()) {
        return;
    }
    if (lastRead_.isValid() && lastRead_.elapsed() <= cacheTimeoutInMsecs_) {
        return;
    }
    const std::shared_ptr<IPreferenceStore> store = preferenceStore();
    std::shared_ptr<preference::Preference> record;
    if (store) {
        record = store->preferenceForUser(details().key, username_, details().defaultValue);
    }
    // No record now (central preferences switched off, or the preference
    // removed meanwhile): the cached value and read-only mark stand.
    if (record) {
        takeRecord(record);
    }
    lastRead_.start();
}

void CentralizedConfig::store_() {
    if (details().key.isEmpty() || !record_) {
        return;
    }
    if (readOnly() || sameValue(record_->value(), currentValue())) {
        return;
    }
    const std::shared_ptr<IPreferenceStore> store = preferenceStore();
    if (!store) {
        return;
    }
    record_->setValue(currentValue());
    record_->setLevel(constants::preferencesUserLevelName);
    record_->setMandated(false);
    record_->setUsername(username_);
    if (!store->setValueForUserPreference(record_) &&
        !InternalConfigManager::supportsCentralizedPreferences()) {
        // The store could not take it and central preferences went off:
        // the settings now come from the local file, which gets the value,
        // or the change just made would show here but be gone from the
        // rebuilt setting and at the next start.
        LocalConfig(details()).setValue(currentValue(), true);
    }
}

void CentralizedConfig::reset_() {
    if (!details().key.isEmpty()) {
        setValue(details().defaultValue);
    }
}

QString CentralizedConfig::type_() const {
    return constants::configCentralizedConfigTypeName;
}

QString CentralizedConfig::comment_() const {
    return record_ ? record_->comment() : QString();
}

QString CentralizedConfig::dataTypeName_() const {
    // Without a record there is no store type; the value's own type name is
    // the one other kinds answer, which the Preferences view also accepts.
    return record_ ? record_->type() : IConfig::dataTypeName_();
}

std::shared_ptr<IConfig> CentralizedConfig::makeConfig_(const type::ConfigDetail& detail) const {
    return ::util::newPtr<CentralizedConfig>(detail);
}

void CentralizedConfig::saveDefault(const QString& level, bool mandated) {
    const std::shared_ptr<IPreferenceStore> store = preferenceStore();
    if (!record_ || !store) {
        return;
    }
    // The record is shared with the store's cache: the default is written
    // from a copy, which takes the record's place only once the store has
    // taken it (a refused write leaves the setting as it was).
    auto saved = std::make_shared<preference::Preference>(*record_);
    saved->setMandated(mandated);
    saved->setUsername(username_);
    saved->setLevel(level);
    saved->setComment(mandated ? QStringLiteral("Mandated in %1").arg(level)
                               : QStringLiteral("Default set in %1").arg(level));
    if (store->setValueForUserPreference(saved)) {
        record_ = saved;
    }
}

void CentralizedConfig::clearDefault() {
    const std::shared_ptr<IPreferenceStore> store = preferenceStore();
    if (record_ && store) {
        store->removeValueForUserPreference(record_);
    }
}

bool CentralizedConfig::hasDefault() const {
    const std::shared_ptr<IPreferenceStore> store = preferenceStore();
    return record_ && store && store->preferenceExistsForUser(record_);
}

}  // namespace pack
}  // namespace config
