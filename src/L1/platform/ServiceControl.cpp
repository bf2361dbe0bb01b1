#include "platform/ServiceControl.h"

#include <utility>

namespace platform {

/// The platform's handle of a service; there is nothing to keep here.
class ServiceControlPrivate {};

ServiceControl::ServiceControl(QString serviceName)
    : serviceName_(std::move(serviceName)), d_(std::make_shared<ServiceControlPrivate>()) {}

bool ServiceControl::start() {
    return false;
}

bool ServiceControl::stop() {
    return false;
}

bool ServiceControl::restart() {
    return false;
}

bool ServiceControl::setAutoStart() {
    return false;
}

bool ServiceControl::isInstalled() const {
    return false;
}

bool ServiceControl::isRunning() const {
    return false;
}

bool ServiceControl::isAutoStart() const {
    return false;
}

}  // namespace platform
