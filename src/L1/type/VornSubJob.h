#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace type {

// One instance (subjob) of a job, also listed on the worker that runs it.
struct VornSubJob {
    QString host;
    QString allocations;
    QString status;
    QString address;
    QString macAddress;
    QString data;
    QString result;
    QDateTime timeStart;
    QDateTime timeComplete;
    QDateTime lastUpdate;
    int id = 0;
    int pid = 0;
    int seq = 0;
    int count = 0;
    int timeCumulative = 0;
    int jobSlots = 0;
    bool done = false;
    bool complete = false;
};

// Change-feed form: host, allocations, status, timeStart, timeComplete, id,
// done, complete. The other members are not carried.
QDataStream& operator<<(QDataStream& out, const VornSubJob& subJob);
QDataStream& operator>>(QDataStream& in, VornSubJob& subJob);

}  // namespace type

Q_DECLARE_METATYPE(type::VornSubJob)
