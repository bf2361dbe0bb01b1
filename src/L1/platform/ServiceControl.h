#pragma once

#include <QString>
#include <memory>

namespace platform {

class ServiceControlPrivate;

/// Query and control of one of the farm's operating-system services
/// ("supervisor", "worker"). This platform offers none: every query and
/// action answers false and changes nothing.
class ServiceControl {
public:
    explicit ServiceControl(QString serviceName);

    QString serviceName() const { return serviceName_; }

    bool start();
    bool stop();
    bool restart();
    bool setAutoStart();

    bool isInstalled() const;
    bool isRunning() const;
    bool isAutoStart() const;

private:
    QString serviceName_;
    std::shared_ptr<ServiceControlPrivate> d_;
};

}  // namespace platform
