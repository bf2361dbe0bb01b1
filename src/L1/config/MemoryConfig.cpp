/*
 * Keeps a copy of the default beside the live value, so that a reset can return to it.
 */
#include "config/MemoryConfig.h"

#include "config/Constants.h"
#include "util/Memory.h"

namespace config {
namespace pack {

MemoryConfig::MemoryConfig(const type::ConfigDetail& detail)
    : IConfig(detail), default_(detail.defaultValue) {
    assignValue(default_);
}

void MemoryConfig::reset_() {
    setValue(default_);
}

QString MemoryConfig::type_() const {
    return constants::configMemoryConfigTypeName;
}

std::shared_ptr<IConfig> MemoryConfig::makeConfig_(const type::ConfigDetail& detail) const {
    // The copy starts from the given detail, not from this setting's current value.
    return ::util::newPtr<MemoryConfig>(detail);
}

}  // namespace pack
}  // namespace config
