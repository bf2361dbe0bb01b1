#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace type {

// One work item (frame) of a job.
struct VornWork {
    QString name;
    QString address;
    QString macAddress;
    QString host;
    QString data;
    QString dependency;
    QString result;
    QString status;
    QString workId;
    QDateTime timeStart;
    QDateTime timeComplete;
    QDateTime lastUpdate;
    int id = 0;
    int pid = 0;
    int subId = 0;
    int timeCumulative = 0;
    bool done = false;
    bool complete = false;
};

// Change-feed form: name, host, data, result, status, timeStart, timeComplete,
// id, subId, done, complete. The other members are not carried.
QDataStream& operator<<(QDataStream& out, const VornWork& work);
QDataStream& operator>>(QDataStream& in, VornWork& work);

}  // namespace type

Q_DECLARE_METATYPE(type::VornWork)
