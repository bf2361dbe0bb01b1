#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "type/LazyVector.h"
#include "type/VornCallback.h"
#include "type/VornElement.h"
#include "type/VornPackage.h"
#include "type/VornStatusTally.h"
#include "type/VornSubJob.h"
#include "type/VornWork.h"

namespace type {

// The GUI's record of a farm job.
class VornJob : public VornElement {
public:
    // Defined with the class's code: every member has its initial value, and
    // a record made by std::make_shared is then not first cleared as a whole.
    VornJob();
    VornJob(const VornJob&) = default;
    VornJob& operator=(const VornJob&) = default;
    VornJob(VornJob&&) = default;
    VornJob& operator=(VornJob&&) = default;
    ~VornJob() override = default;

    // The job id as an int.
    QVariant uniqueIdentifier() const override;

    // The texts, lists, maps and times equal to those of `other` take
    // other's implicitly shared data, so that two records of one job made
    // apart (the list's, then the change feed's) hold each unchanged text
    // once. The work items, instances, callbacks and packages are left
    // as they are.
    void shareEqualParts(const VornJob& other);

    QVector<VornWork> agenda;
    QVector<VornSubJob> subJobs;
    QVector<VornCallback> callbacks;
    // The package tree; a job of the farm's lists makes it when it is first
    // read (most records of a list are never shown in a pane).
    LazyVector<VornPackage> packages;
    QMap<QString, QString> reservations;
    QStringList hosts;
    QStringList groups;
    QStringList omitHosts;
    QStringList omitGroups;

    QString name;
    QString user;
    QString reason;
    QString range;
    QString prototype;
    QString cluster;
    QString status;
    QString client;
    QString show;
    QString sequence;
    QString shot;
    QString department;
    QString custom1;
    QString custom2;
    QString custom3;
    QString custom4;
    QString custom5;
    QString requirements;
    QString restrictions;
    // The farm job's dependency expression; not carried by the stream form.
    QString dependency;
    // The job's label, as the farm database holds it; not carried by the
    // stream form.
    QString label;

    VornStatusTally todoTally;
    VornStatusTally cpusTally;

    QDateTime timeSubmit;
    // A QDateTime, or the text "--" when the farm holds no time.
    QVariant timeStart;
    QVariant timeComplete;
    QVariant eta;

    // Average time of a work item in seconds, 0 when unknown; computed on
    // demand and not carried by the stream form.
    double averageTime = 0;

    int pgrp = 0;
    int priority = 0;
    int cpus = 0;
    int maxCpus = 0;
    int todo = 0;
};

QDataStream& operator<<(QDataStream& out, const VornJob& job);
QDataStream& operator>>(QDataStream& in, VornJob& job);

}  // namespace type

Q_DECLARE_METATYPE(type::VornJob)
