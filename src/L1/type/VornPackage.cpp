/*
 * Streams a package as its name, value and 32-bit type; reading leaves the target's nested entries
 * as they were.
 */
#include "type/VornPackage.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const VornPackage& package) {
    out << package.name << package.value << qint32(package.objectType);
    return out;
}

QDataStream& operator>>(QDataStream& in, VornPackage& package) {
    qint32 objectType = 0;
    in >> package.name >> package.value >> objectType;
    package.objectType = objectType;
    return in;
}

}  // namespace type
