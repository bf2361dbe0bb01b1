#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QVariantList>

#include "type/VornItemData.h"

namespace type {

// One message of the supervisor change feed.
class NetworkMessage {
public:
    enum ChangeType { JobsUpdated = 0, JobsRemoved = 1, WorkersUpdated = 2, WorkersRemoved = 3 };

    // True when there are neither updated rows nor removed identifiers,
    // whatever the serial and type.
    bool isEmpty() const { return updates.isEmpty() && removedIds.isEmpty(); }
    // Empties the rows and identifiers; keeps the serial and type.
    void clear() {
        updates.clear();
        removedIds.clear();
    }

    int changeType = JobsUpdated;
    // The changed rows (jobs or workers updated).
    VornItemModelData updates;
    // Identifiers of removed rows (jobs or workers removed).
    QVariantList removedIds;
    // The message's serial number in the feed.
    qint64 serial = 0;
};

// Change-feed form: serial, changeType, updates, removedIds.
QDataStream& operator<<(QDataStream& out, const NetworkMessage& message);
QDataStream& operator>>(QDataStream& in, NetworkMessage& message);

}  // namespace type

Q_DECLARE_METATYPE(type::NetworkMessage)
