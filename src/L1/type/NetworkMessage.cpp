/*
 * Streams a change-feed message field by field; the bytes carry no field names, so writer and
 * reader must keep the same order and integer widths.
 */
#include "type/NetworkMessage.h"

#include "type/StreamSupport.h"

namespace type {

QDataStream& operator<<(QDataStream& out, const NetworkMessage& message) {
    out << qint64(message.serial) << qint32(message.changeType);
    out << message.updates;
    // This count and item layout is what readVariantList() expects when reading.
    out << quint32(message.removedIds.size());
    for (const QVariant& id : message.removedIds) {
        stream::writeVariant(out, id);
    }
    return out;
}

QDataStream& operator>>(QDataStream& in, NetworkMessage& message) {
    qint64 serial = 0;
    qint32 changeType = 0;
    in >> serial >> changeType;
    message.serial = serial;
    message.changeType = changeType;
    in >> message.updates;
    stream::readVariantList(in, message.removedIds);
    return in;
}

}  // namespace type
