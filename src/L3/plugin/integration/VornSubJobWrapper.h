#pragma once
// The Python class "VornSubJob" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornSubJob. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornStatusTally.h"
#include "type/VornSubJob.h"

namespace plugin {
namespace integration {

class VornSubJobDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornSubJob* new_VornSubJob();
    /// Frees a record Python owned; null is ignored.
    void delete_VornSubJob(type::VornSubJob* record);
    /// The instance's host it runs or ran on.
    QString host(const type::VornSubJob* r) const;
    /// The instance's allocations.
    QString allocations(const type::VornSubJob* r) const;
    /// The instance's status name.
    QString status(const type::VornSubJob* r) const;
    /// The instance's network address.
    QString address(const type::VornSubJob* r) const;
    /// The instance's hardware address.
    QString macAddress(const type::VornSubJob* r) const;
    /// The instance's data.
    QString data(const type::VornSubJob* r) const;
    /// The instance's result.
    QString result(const type::VornSubJob* r) const;
    /// The instance's timeStart time.
    QDateTime timeStart(const type::VornSubJob* r) const;
    /// The instance's timeComplete time.
    QDateTime timeComplete(const type::VornSubJob* r) const;
    /// The instance's time of the last update.
    QDateTime lastUpdate(const type::VornSubJob* r) const;
    /// The instance's id (the one its list shows).
    int id(const type::VornSubJob* r) const;
    /// The instance's farm record's pid value.
    int pid(const type::VornSubJob* r) const;
    /// The instance's farm record's sequence value.
    int seq(const type::VornSubJob* r) const;
    /// The instance's farm record's count value.
    int count(const type::VornSubJob* r) const;
    /// The instance's cumulative run time.
    int timeCumulative(const type::VornSubJob* r) const;
    /// The instance's job slots used.
    int jobSlots(const type::VornSubJob* r) const;
    /// The instance's done flag.
    bool done(const type::VornSubJob* r) const;
    /// The instance's complete flag.
    bool complete(const type::VornSubJob* r) const;
};

}  // namespace integration
}  // namespace plugin
