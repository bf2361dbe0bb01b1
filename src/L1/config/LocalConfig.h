#pragma once

#include "config/IConfig.h"

namespace config {
namespace pack {

/// A setting kept in the local settings store (InternalConfigManager::
/// settings) under its bare key. In no-state mode it reads its default.
class LocalConfig : public IConfig {
    Q_OBJECT
public:
    /// The storage prototype: an internal declaration without key, which
    /// never stores or restores anything.
    LocalConfig();
    /// Starts at the default and writes it at once when the store lacks the key.
    explicit LocalConfig(const type::ConfigDetail& detail);

protected:
    void store_() override;
    void restore_() override;
    void reset_() override;
    QString type_() const override;
    std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const override;

private:
    // The last value set could not be written: it is kept for the run
    // rather than read back from the file.
    bool unsaved_ = false;
};

/// The declaration of the storage prototypes: area "Internal", nothing else.
type::ConfigDetail prototypeDetail();

}  // namespace pack
}  // namespace config
