/*
 * Carries the settings layer's supervisor calls to the farm's client library, converting between
 * QString and the library's own strings and containers.
 */
#include "config/FarmSupervisorAccess.h"

#include "api/VnApi.h"
#include "api/VnApiConfig.h"
#include "api/VnApiPrefs.h"
#include "config/InternalConfigManager.h"
#include "config/VnConfig.h"
#include "core/VnStringList.h"
#include "farm/VnQt.h"
#include "util/StringUtil.h"

namespace config {
namespace pack {

int FarmSupervisorAccess::timeout() const {
    return vngettimeout();
}

void FarmSupervisorAccess::setTimeout(int milliseconds) {
    vnsettimeout(milliseconds);
}

bool FarmSupervisorAccess::supervisorConfig(QMap<QString, QString>& options, int callTimeoutMs) {
    VnConfig config;
    if (!vnsupervisorconfig(config, callTimeoutMs)) {
        return false;
    }
    // Options are inserted only once the call has succeeded, so a failure leaves the caller's map
    // as it was. On success they are merged in: equal keys are replaced, others stay.
    VnStringList keys;
    config.labels(keys);
    for (int i = 0; i < keys.length(); ++i) {
        const VnString* key = keys.get(i);
        if (key != nullptr) {
            options.insert(farm::toQString(*key), farm::toQString(config.option(*key)));
        }
    }
    return true;
}

bool FarmSupervisorAccess::isAdmin(const QString& user) {
    return vnisadmin(farm::toVnString(user));
}

void FarmSupervisorAccess::setSupervisor(const QString& address) {
    // Recorded first, so slots connected directly to supervisorAddressUpdated run before
    // vnsetsupervisor is called.
    InternalConfigManager::setSupervisorAddress(address);
    vnsetsupervisor(farm::toVnString(address));
}

}  // namespace pack
}  // namespace config
