#pragma once

#include <QMap>
#include <QString>
#include <memory>

namespace config {

/// The few supervisor calls of the settings layer: the client time-out, the
/// supervisor's configuration, the administrator question and the choice of
/// supervisor. Kept behind this interface so that the settings layer does
/// not depend on how the client library is reached, and so that tests can
/// answer for the farm.
class ISupervisorAccess {
public:
    virtual ~ISupervisorAccess() = default;

    /// The process-wide client time-out in milliseconds, as last set.
    virtual int timeout() const = 0;
    /// Sets the process-wide client time-out; below 1 the client library
    /// uses its configured client time-out.
    virtual void setTimeout(int milliseconds) = 0;
    /// Asks the current supervisor for its configuration, waiting at most
    /// `callTimeoutMs` for this one call: the process-wide time-out is
    /// neither used nor changed. False, with `options` untouched, when the
    /// supervisor cannot be reached or sends no configuration.
    virtual bool supervisorConfig(QMap<QString, QString>& options, int callTimeoutMs) = 0;
    /// Whether the supervisor counts `user` as a farm administrator; false
    /// when it cannot be reached.
    virtual bool isAdmin(const QString& user) = 0;
    /// Makes `address` the supervisor that later calls go to.
    virtual void setSupervisor(const QString& address) = 0;
};

/// The access in use. Until start-up installs another, a farm-less one that
/// keeps the time-out and reaches no supervisor.
std::shared_ptr<ISupervisorAccess> supervisorAccess();
/// Installs an access; null puts the farm-less one back.
void setSupervisorAccess(std::shared_ptr<ISupervisorAccess> access);
/// Counts the installations: what was learnt from one access (whether the
/// user is a farm administrator) is asked again of the next.
unsigned long long supervisorAccessGeneration();

}  // namespace config
