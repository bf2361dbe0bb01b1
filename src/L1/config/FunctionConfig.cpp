/*
 * Hands the storing and restoring of a setting to two supplied functions, each given the setting
 * itself.
 */
#include "config/FunctionConfig.h"

#include "config/Constants.h"
#include "util/Memory.h"

namespace config {
namespace pack {

FunctionConfig::FunctionConfig(const type::ConfigDetail& detail, Function store, Function restore)
    : IConfig(detail), storeFunction_(std::move(store)), restoreFunction_(std::move(restore)) {}

void FunctionConfig::store_() {
    storeFunction_(this);
}

void FunctionConfig::restore_() {
    // Runs inside value(), so the function must not call value() on this setting: it would come
    // back here without end.
    restoreFunction_(this);
}

QString FunctionConfig::type_() const {
    return constants::configFunctionConfigTypeName;
}

std::shared_ptr<IConfig> FunctionConfig::makeConfig_(const type::ConfigDetail& detail) const {
    // This setting's functions are not carried over.
    return ::util::newPtr<FunctionConfig>(detail, Function(), Function());
}

}  // namespace pack
}  // namespace config
