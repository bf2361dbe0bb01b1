#pragma once
// The Python class "VornWorker" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornWorker. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornStatusTally.h"
#include "type/VornWorker.h"

namespace plugin {
namespace integration {

class VornWorkerDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornWorker* new_VornWorker();
    /// Frees a record Python owned; null is ignored.
    void delete_VornWorker(type::VornWorker* record);
    /// The instances on the worker, copies in record order.
    QVariantList subJobs(const type::VornWorker* r) const;
    /// Resource name to value text.
    QVariantMap resources(const type::VornWorker* r) const;
    /// Property name to value text.
    QVariantMap properties(const type::VornWorker* r) const;
    /// The worker's jobTypes.
    QStringList jobTypes(const type::VornWorker* r) const;
    /// The worker's name.
    QString name(const type::VornWorker* r) const;
    /// The worker's state.
    QString state(const type::VornWorker* r) const;
    /// The worker's operating system.
    QString os(const type::VornWorker* r) const;
    /// The worker's slot usage text.
    QString slot(const type::VornWorker* r) const;
    /// The worker's running-jobs text.
    QString runningJobs(const type::VornWorker* r) const;
    /// The worker's description.
    QString description(const type::VornWorker* r) const;
    /// The worker's cluster.
    QString cluster(const type::VornWorker* r) const;
    /// The worker's groups as one text (a list only on the job).
    QString groups(const type::VornWorker* r) const;
    /// The worker's restrictions.
    QString restrictions(const type::VornWorker* r) const;
    /// The worker's locks.
    QString locks(const type::VornWorker* r) const;
    /// The worker's reason text of its state.
    QString reason(const type::VornWorker* r) const;
    /// The worker's statistics.
    QString statistics(const type::VornWorker* r) const;
    /// The worker's network address.
    QString address(const type::VornWorker* r) const;
    /// The worker's hardware address.
    QString macAddress(const type::VornWorker* r) const;
    /// The worker's flags as text.
    QString flags(const type::VornWorker* r) const;
    /// The worker's software version.
    QString version(const type::VornWorker* r) const;
    /// The worker's patchVersion.
    QString patchVersion(const type::VornWorker* r) const;
    /// The worker's time of the last update.
    QDateTime lastUpdate(const type::VornWorker* r) const;
    /// The worker's time of the last contact.
    QDateTime lastContact(const type::VornWorker* r) const;
    /// The worker's processors.
    int processors(const type::VornWorker* r) const;
    /// The worker's cores.
    int cores(const type::VornWorker* r) const;
    /// The worker's memory.
    int memory(const type::VornWorker* r) const;
    /// The worker's major version number.
    int majorVersion(const type::VornWorker* r) const;
    /// The worker's minor version number.
    int minorVersion(const type::VornWorker* r) const;
    /// The worker's point version (what follows major and minor).
    QString pointVersion(const type::VornWorker* r) const;
};

}  // namespace integration
}  // namespace plugin
