#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace type {

// One package entry of a job; entries nest.
struct VornPackage {
    QVector<VornPackage> packages;
    QString name;
    QString value;
    int objectType = 0;
};

// Change-feed form: name, value, objectType. The nested entries are not
// carried.
QDataStream& operator<<(QDataStream& out, const VornPackage& package);
QDataStream& operator>>(QDataStream& in, VornPackage& package);

}  // namespace type

Q_DECLARE_METATYPE(type::VornPackage)
