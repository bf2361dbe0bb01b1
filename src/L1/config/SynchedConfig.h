#pragma once

#include <memory>

#include "config/IConfig.h"

namespace config {
namespace pack {

class LocalConfig;

/// A local copy that follows a central copy. Until linked it is a local
/// setting; once linked, both copies get every value, the central copy's
/// changes reach the local copy, and at linking the central value wins.
class SynchedConfig : public IConfig {
    Q_OBJECT
public:
    explicit SynchedConfig(const type::ConfigDetail& detail);
    ~SynchedConfig() override;

    /// Links to (or replaces) the central copy.
    void setSourceConfig(const std::shared_ptr<IConfig>& central);
    std::shared_ptr<IConfig> sourceConfig() const { return central_; }

    void saveDefault(const QString& level, bool mandated);
    void clearDefault();
    bool hasDefault() const;

protected:
    void store_() override;
    void restore_() override;
    void reset_() override;
    QString type_() const override;
    std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const override;
    QString dataTypeName_() const override;

private:
    std::shared_ptr<IConfig> central_;
    std::shared_ptr<LocalConfig> local_;
    QMetaObject::Connection centralConnection_;
};

}  // namespace pack
}  // namespace config
