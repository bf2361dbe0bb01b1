/*
 * Starts the supervisor change in the background and reports its answer as a signal.
 */
#include "farm/InformingSupervisorAccess.h"

#include <QPointer>

#include "farm/SupervisorInformation.h"

namespace farm {

void InformingSupervisorAccess::setSupervisor(const QString& address) {
    // Reads null once this object is destroyed, so a late answer emits nothing.
    QPointer<InformingSupervisorAccess> self(this);
    ::util::setSupervisorInBackground(address, this, [self](bool answered) {
        if (self) {
            emit self->supervisorInformationUpdated(answered);
        }
    });
}

}  // namespace farm
