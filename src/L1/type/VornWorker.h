#pragma once

#include <QDataStream>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "type/VornElement.h"
#include "type/VornSubJob.h"

namespace type {

// The GUI's record of a farm worker (host).
class VornWorker : public VornElement {
public:
    VornWorker() = default;
    VornWorker(const VornWorker&) = default;
    VornWorker& operator=(const VornWorker&) = default;
    VornWorker(VornWorker&&) = default;
    VornWorker& operator=(VornWorker&&) = default;
    ~VornWorker() override = default;

    // The worker's name as a text.
    QVariant uniqueIdentifier() const override;

    QVector<VornSubJob> subJobs;
    // Resources by name, e.g. host.processors; host.memory holds the used
    // amount, a slash and the total.
    QMap<QString, QString> resources;
    QMap<QString, QString> properties;
    QStringList jobTypes;

    QString name;
    QString state;
    QString os;
    QString slot;
    QString runningJobs;
    QString description;
    QString cluster;
    QString groups;
    QString restrictions;
    QString locks;
    QString reason;
    QString statistics;
    QString address;
    QString macAddress;
    QString flags;
    QString version;
    QString pointVersion;
    QString patchVersion;
    // One further text of the farm worker record, carried through unchanged.
    QString reservedText;

    // Not carried by the stream form.
    QDateTime lastContact;

    int processors = 0;
    int cores = 0;
    int memory = 0;
    // Not carried by the stream form.
    int memoryUsed = 0;
    int majorVersion = 0;
    int minorVersion = 0;
};

// Change-feed form. The worker's id, lastUpdate, lastContact and memoryUsed
// are not carried.
QDataStream& operator<<(QDataStream& out, const VornWorker& worker);
QDataStream& operator>>(QDataStream& in, VornWorker& worker);

}  // namespace type

Q_DECLARE_METATYPE(type::VornWorker)
