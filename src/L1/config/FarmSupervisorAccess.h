#pragma once

#include "config/ISupervisorAccess.h"

namespace config {
namespace pack {

/// The supervisor calls of the settings layer made through the farm's
/// client library. Start-up installs it with setSupervisorAccess; until
/// then (and in tests) nothing talks to a farm.
class FarmSupervisorAccess : public ISupervisorAccess {
public:
    int timeout() const override;
    void setTimeout(int milliseconds) override;
    bool supervisorConfig(QMap<QString, QString>& options, int callTimeoutMs) override;
    bool isAdmin(const QString& user) override;
    /// Records the address where the program looks for it (which signals
    /// supervisorAddressUpdated) and points the client library at it.
    void setSupervisor(const QString& address) override;
};

}  // namespace pack
}  // namespace config
