#pragma once

#include <QString>
#include <functional>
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

    /// For tests: `answer(service, call)` answers every query and action
    /// ("isInstalled", "isRunning", "isAutoStart", "start", "stop",
    /// "restart", "setAutoStart") instead of the platform; null restores
    /// the platform.
    static void setStandInForTesting(
        std::function<bool(const QString& service, const QString& call)> answer);

private:
    bool standIn(const char* call, bool platformAnswer) const;

    QString serviceName_;
    std::shared_ptr<ServiceControlPrivate> d_;
};

}  // namespace platform
