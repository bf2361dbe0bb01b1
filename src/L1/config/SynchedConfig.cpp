/*
 * Keeps a local setting and an optional central one in step behind a single IConfig. Values stored
 * here go to both copies, while restoring reads the local copy alone, which therefore has to be
 * updated first whenever the central value changes. setSourceConfig() makes the link and may be
 * called again to replace or, with null, remove it.
 */
#include "config/SynchedConfig.h"

#include "config/Constants.h"
#include "config/DefaultUtil.h"
#include "config/LocalConfig.h"
#include "util/Memory.h"

namespace config {
namespace pack {

SynchedConfig::SynchedConfig(const type::ConfigDetail& detail)
    : IConfig(detail), local_(::util::newPtr<LocalConfig>(detail)) {}

SynchedConfig::~SynchedConfig() = default;

void SynchedConfig::store_() {
    const QVariant value = currentValue();
    local_->setValue(value);
    if (central_) {
        central_->setValue(value);
    }
}

void SynchedConfig::restore_() {
    assignValue(local_->value());
}

void SynchedConfig::reset_() {
    local_->reset();
    if (central_) {
        // The central copy receives the local copy's value after its reset; its own reset is not
        // called.
        central_->setValue(local_->value());
    }
}

QString SynchedConfig::type_() const {
    return constants::configSynchedConfigTypeName;
}

QString SynchedConfig::dataTypeName_() const {
    return local_->dataTypeName();
}

std::shared_ptr<IConfig> SynchedConfig::makeConfig_(const type::ConfigDetail& detail) const {
    return ::util::newPtr<SynchedConfig>(detail);
}

void SynchedConfig::setSourceConfig(const std::shared_ptr<IConfig>& central) {
    if (centralConnection_) {
        // Otherwise the former central copy would go on writing into the local one.
        disconnect(centralConnection_);
    }
    central_ = central;
    if (central_) {
        centralConnection_ =
            connect(central_.get(), &IConfig::valueChanged, this, [this](const QVariant& value) {
                local_->setValue(value);
                // Compared before assignValue(), since afterwards the old value is no longer there
                // to compare with.
                if (!sameValue(value, currentValue())) {
                    markChanged();
                }
                assignValue(value);
            });
        local_->setValue(central_->value());
    }
    // Takes over the central value just copied or, without a central copy, what the local one
    // holds.
    restore_();
}

void SynchedConfig::saveDefault(const QString& level, bool mandated) {
    util::saveDefault(central_, level, mandated);
    util::saveDefault(local_, level, mandated);
}

void SynchedConfig::clearDefault() {
    util::clearDefault(central_);
    util::clearDefault(local_);
}

bool SynchedConfig::hasDefault() const {
    return util::hasDefault(central_) || util::hasDefault(local_);
}

}  // namespace pack
}  // namespace config
