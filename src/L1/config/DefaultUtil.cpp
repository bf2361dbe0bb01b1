/*
 * Passes default handling on to a setting found to be centrally stored by a run-time cast, so that
 * callers need only an IConfig pointer.
 */
#include "config/DefaultUtil.h"

#include "config/CentralizedConfig.h"

namespace config {
namespace pack {
namespace util {

namespace {
// An empty config gives null here as well, so one test covers both cases. The result is borrowed:
// the caller's shared_ptr must outlive it.
CentralizedConfig* asCentral(const std::shared_ptr<IConfig>& config) {
    return dynamic_cast<CentralizedConfig*>(config.get());
}
}  // namespace

void saveDefault(const std::shared_ptr<IConfig>& config, const QString& level, bool mandated) {
    if (CentralizedConfig* central = asCentral(config)) {
        central->saveDefault(level, mandated);
    }
}

void clearDefault(const std::shared_ptr<IConfig>& config) {
    if (CentralizedConfig* central = asCentral(config)) {
        central->clearDefault();
    }
}

bool hasDefault(const std::shared_ptr<IConfig>& config) {
    CentralizedConfig* const central = asCentral(config);
    return central && central->hasDefault();
}

}  // namespace util
}  // namespace pack
}  // namespace config
