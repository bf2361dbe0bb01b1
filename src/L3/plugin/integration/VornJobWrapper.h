#pragma once
// The Python class "VornJob" (PythonQt.zav): its constructor, destructor and
// read-only methods over a type::VornJob. Lists and maps hand Python
// independent copies. GUI thread only (Python runs there).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "type/VornJob.h"
#include "type/VornStatusTally.h"

namespace plugin {
namespace integration {

class VornJobDecorators : public QObject {
    Q_OBJECT
public slots:
    /// A default record (empty texts, zeros, null times); Python owns it.
    type::VornJob* new_VornJob();
    /// Frees a record Python owned; null is ignored.
    void delete_VornJob(type::VornJob* record);
    /// The work items (frames), copies in agenda order.
    QVariantList agenda(const type::VornJob* r) const;
    /// The instances, copies in record order.
    QVariantList subJobs(const type::VornJob* r) const;
    /// The callbacks, copies in record order.
    QVariantList callbacks(const type::VornJob* r) const;
    /// The top-level package entries by name (a later entry of a name replaces an earlier one).
    QVariantMap packages(const type::VornJob* r) const;
    /// Hosts the job may run on.
    QStringList hosts(const type::VornJob* r) const;
    /// Worker groups the job may run on.
    QStringList groups(const type::VornJob* r) const;
    /// Hosts the job must not run on.
    QStringList omitHosts(const type::VornJob* r) const;
    /// Worker groups the job must not run on.
    QStringList omitGroups(const type::VornJob* r) const;
    /// The job's name.
    QString name(const type::VornJob* r) const;
    /// The job's owner's user name.
    QString user(const type::VornJob* r) const;
    /// The job's reason text of its state.
    QString reason(const type::VornJob* r) const;
    /// The job's frame range text.
    QString range(const type::VornJob* r) const;
    /// The job type.
    QString prototype(const type::VornJob* r) const;
    /// The job's cluster.
    QString cluster(const type::VornJob* r) const;
    /// The job's status name.
    QString status(const type::VornJob* r) const;
    /// The job's production client field.
    QString client(const type::VornJob* r) const;
    /// The job's production show field.
    QString show(const type::VornJob* r) const;
    /// The job's production sequence field.
    QString sequence(const type::VornJob* r) const;
    /// The job's production shot field.
    QString shot(const type::VornJob* r) const;
    /// The job's production department field.
    QString department(const type::VornJob* r) const;
    /// The job's production custom field 1.
    QString custom1(const type::VornJob* r) const;
    /// The job's production custom field 2.
    QString custom2(const type::VornJob* r) const;
    /// The job's production custom field 3.
    QString custom3(const type::VornJob* r) const;
    /// The job's production custom field 4.
    QString custom4(const type::VornJob* r) const;
    /// The job's production custom field 5.
    QString custom5(const type::VornJob* r) const;
    /// The job's requirements.
    QString requirements(const type::VornJob* r) const;
    /// The job's restrictions.
    QString restrictions(const type::VornJob* r) const;
    /// The reservations as "key=value" in key order, joined by ",".
    QString reservations(const type::VornJob* r) const;
    /// Work items by state.
    type::VornStatusTally todoTally(const type::VornJob* r) const;
    /// Instances by state.
    type::VornStatusTally cpusTally(const type::VornJob* r) const;
    /// The job's submission time.
    QDateTime timeSubmit(const type::VornJob* r) const;
    /// The job's time of the last update.
    QDateTime lastUpdate(const type::VornJob* r) const;
    /// A date-time, or "--" when the job has not started.
    QVariant timeStart(const type::VornJob* r) const;
    /// A date-time, or "--".
    QVariant timeComplete(const type::VornJob* r) const;
    /// A date-time, or "--".
    QVariant eta(const type::VornJob* r) const;
    /// The job's id (the one its list shows).
    int id(const type::VornJob* r) const;
    /// The process-group number.
    int pgrp(const type::VornJob* r) const;
    /// The job's priority.
    int priority(const type::VornJob* r) const;
    /// Instances requested.
    int cpus(const type::VornJob* r) const;
    /// The job's maximum number of instances.
    int maxCpus(const type::VornJob* r) const;
    /// Number of work items.
    int todo(const type::VornJob* r) const;
};

}  // namespace integration
}  // namespace plugin
