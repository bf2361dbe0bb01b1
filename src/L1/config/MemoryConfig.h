#pragma once

#include "config/IConfig.h"

namespace config {
namespace pack {

/// A setting that lives in memory only, starting at its default.
class MemoryConfig : public IConfig {
    Q_OBJECT
public:
    explicit MemoryConfig(const type::ConfigDetail& detail);

protected:
    void store_() override {}
    void restore_() override {}
    void reset_() override;
    QString type_() const override;
    std::shared_ptr<IConfig> makeConfig_(const type::ConfigDetail& detail) const override;

private:
    QVariant default_;
};

}  // namespace pack
}  // namespace config
