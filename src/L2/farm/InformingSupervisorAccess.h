#pragma once

#include <QObject>

#include "config/FarmSupervisorAccess.h"

namespace farm {

/// The settings layer's supervisor calls through the client library, where
/// a change of supervisor (the override setting) also asks the new one what
/// it is: its address, version and system land in
/// VORN_SUPERVISOR_INFORMATION, so the window title and the administration
/// panel follow the switch. The ping runs off the GUI thread; make the
/// access on the thread that changes the setting.
class InformingSupervisorAccess : public QObject, public config::pack::FarmSupervisorAccess {
    Q_OBJECT
public:
    InformingSupervisorAccess() = default;

    void setSupervisor(const QString& address) override;

signals:
    /// The ping of a switch came back (or did not, `answered` false).
    void supervisorInformationUpdated(bool answered);
};

}  // namespace farm
