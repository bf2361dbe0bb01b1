/*
 * Reads and writes the Qt values of the change feed, limiting nesting and the space reserved up
 * front. readVariantAt() hands lists and maps to their own readers, which call it again for each
 * item, one level deeper. Errors travel in the QDataStream status: a reader that meets one leaves
 * its result empty, null or invalid, and the caller learns of it only by checking the status.
 * prepareStream() has to come before the first value, because the byte layout depends on it.
 */
#include "type/StreamSupport.h"

#include <QHash>
#include <QMetaType>
#include <QTimeZone>

namespace type {
namespace stream {

namespace {

// Types that Qt Core reads without trusting a count for an allocation and
// that carry no further QVariants.
bool isPlainType(int typeId) {
    // A type added here is accepted by both isStreamableAt() and readVariantAt(); the reader then
    // loads it through QMetaType::load().
    switch (typeId) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QChar:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
        case QMetaType::QUrl:
        case QMetaType::QUuid:
        case QMetaType::QRect:
        case QMetaType::QRectF:
        case QMetaType::QSize:
        case QMetaType::QSizeF:
        case QMetaType::QLine:
        case QMetaType::QLineF:
        case QMetaType::QPoint:
        case QMetaType::QPointF:
            return true;
        default:
            return false;
    }
}

// Checks a value recursively and stops at the first refused item; an empty container passes, since
// all_of() is true for an empty range.
bool isStreamableAt(const QVariant& value, int depth) {
    const int typeId = value.userType();
    if (typeId == QMetaType::UnknownType || isPlainType(typeId) ||
        typeId == QMetaType::QStringList) {
        return true;
    }
    // The outermost container has depth 0, so containers at depths 0 to 31 go on to the item check
    // and one at depth 32 is refused. This also bounds the recursion.
    if (depth >= kMaxVariantDepth) {
        return false;
    }
    if (typeId == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [depth](const QVariant& item) {
            return isStreamableAt(item, depth + 1);
        });
    }
    if (typeId == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [depth](const QVariant& item) {
            return isStreamableAt(item, depth + 1);
        });
    }
    if (typeId == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), [depth](const QVariant& item) {
            return isStreamableAt(item, depth + 1);
        });
    }
    return false;
}

// Whether a date-time read from a stream can be used: Qt reads a time zone
// it does not know into a date-time whose text form and stream form crash.
bool isUsableDateTime(const QDateTime& value) {
    // Local, UTC and fixed-offset date-times name no zone and pass without the zone check.
    return value.timeSpec() != Qt::TimeZone || value.timeZone().isValid();
}

// Declared ahead because the list and map readers and this function call each other.
void readVariantAt(QDataStream& in, QVariant& value, int depth);

// The depth passed in is that of the items, not of the list; readVariantAt() has already added the
// one.
void readVariantListAt(QDataStream& in, QVariantList& list, int depth) {
    list.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) {
        return;
    }
    // Only a first guess at the size: a count of 4000000000 reserves 1024 places, a count of 10
    // reserves 10. Longer lists grow as their items arrive.
    list.reserve(static_cast<int>(std::min(count, kReserveLimit)));
    for (quint32 i = 0; i < count; ++i) {
        QVariant item;
        readVariantAt(in, item, depth);
        if (in.status() != QDataStream::Ok) {
            list.clear();
            return;
        }
        list.append(item);
    }
}

// One body serves QVariantMap and QVariantHash, whose stream forms are both a count followed by
// key and value pairs. A failed count read skips the loop and ends in the clear() below.
template <typename Map>
void readVariantMapAt(QDataStream& in, Map& map, int depth) {
    map.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant item;
        in >> key;
        readVariantAt(in, item, depth);
        if (in.status() != QDataStream::Ok) {
            break;
        }
        // A key that comes twice keeps its last value, so the map can end up smaller than the
        // count.
        map.insert(key, item);
    }
    if (in.status() != QDataStream::Ok) {
        map.clear();
    }
}

// Reads the type id, the null flag and then the payload. The value is reset first, so each early
// return leaves it invalid, and it is assigned only after a complete read.
void readVariantAt(QDataStream& in, QVariant& value, int depth) {
    value = QVariant();
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    if (in.status() != QDataStream::Ok) {
        return;
    }
    // An invalid variant has no payload in this stream version, so the read ends here with the
    // status still Ok.
    if (typeId == QMetaType::UnknownType) {
        return;
    }
    if (typeId >= QMetaType::User) {
        // A user type is followed by its name. None of ours registers stream
        // operators, so none can be read; consume the name for a clear error.
        QByteArray name;
        in >> name;
        // setStatus() replaces only an Ok status, so a name cut off by the end of the data keeps
        // its ReadPastEnd.
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    const bool container = typeId == QMetaType::QVariantList || typeId == QMetaType::QVariantMap ||
                           typeId == QMetaType::QVariantHash || typeId == QMetaType::QStringList;
    // Ids from QMetaType::User upwards have returned above, so the unsigned id fits an int here.
    if (!container && !isPlainType(static_cast<int>(typeId))) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Tested before the payload is touched, so too deep a nesting ends the read instead of using
    // up the call stack.
    if (container && depth >= kMaxVariantDepth) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Qt keeps a null flag beside the value; a variant made from the type
    // alone has it set, one made from a (default) value has it clear. Keep it,
    // so that the value read back writes the same bytes again.
    const int id = static_cast<int>(typeId);
    QVariant result = isNull ? QVariant(static_cast<QVariant::Type>(id)) : QVariant(id, nullptr);
    // Not data(): it would clear the null flag. The variant was just made and
    // is not shared, so writing through constData() is safe (QVariant's own
    // reader does the same).
    void* data = const_cast<void*>(result.constData());
    switch (id) {
        case QMetaType::QVariantList:
            readVariantListAt(in, *static_cast<QVariantList*>(data), depth + 1);
            break;
        case QMetaType::QVariantMap:
            readVariantMapAt(in, *static_cast<QVariantMap*>(data), depth + 1);
            break;
        case QMetaType::QVariantHash:
            readVariantMapAt(in, *static_cast<QVariantHash*>(data), depth + 1);
            break;
        case QMetaType::QStringList:
            readStringList(in, *static_cast<QStringList*>(data));
            break;
        default:
            // Two separate failures: a type that cannot be loaded, and a date-time that loaded but
            // names an unknown zone. Data that runs out shows in the stream status, which is
            // checked after the switch.
            if (!QMetaType::load(in, id, data)) {
                in.setStatus(QDataStream::ReadCorruptData);
            } else if (id == QMetaType::QDateTime &&
                       !isUsableDateTime(*static_cast<const QDateTime*>(data))) {
                in.setStatus(QDataStream::ReadCorruptData);
            }
            break;
    }
    if (in.status() == QDataStream::Ok) {
        value = result;
    }
}

}  // namespace

// Affects only what is streamed afterwards, and both ends need the same settings to agree on the
// bytes.
void prepareStream(QDataStream& stream) {
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
}

bool isStreamable(const QVariant& value) {
    return isStreamableAt(value, 0);
}

void writeVariant(QDataStream& out, const QVariant& value) {
    if (isStreamable(value)) {
        out << value;
        return;
    }
    // The placeholder has to be written before the status is set, because QDataStream drops writes
    // once its status is no longer Ok.
    out << QVariant();
    out.setStatus(QDataStream::WriteFailed);
}

void readVariant(QDataStream& in, QVariant& value) {
    readVariantAt(in, value, 0);
}

void readDateTime(QDataStream& in, QDateTime& value) {
    // Read into a local first, so that a refused date-time never reaches the caller, who gets a
    // null one instead.
    QDateTime read;
    in >> read;
    if (in.status() == QDataStream::Ok && !isUsableDateTime(read)) {
        in.setStatus(QDataStream::ReadCorruptData);
    }
    value = in.status() == QDataStream::Ok ? read : QDateTime();
}

void readStringList(QDataStream& in, QStringList& list) {
    list.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) {
        return;
    }
    list.reserve(static_cast<int>(std::min(count, kReserveLimit)));
    for (quint32 i = 0; i < count; ++i) {
        QString item;
        in >> item;
        if (in.status() != QDataStream::Ok) {
            list.clear();
            return;
        }
        list.append(item);
    }
}

void readStringMap(QDataStream& in, QMap<QString, QString>& map) {
    map.clear();
    quint32 count = 0;
    in >> count;
    // The status is tested again after each pair, so a pair cut off halfway is not inserted; a
    // repeated key keeps the last text.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        QString item;
        in >> key >> item;
        if (in.status() == QDataStream::Ok) {
            map.insert(key, item);
        }
    }
    if (in.status() != QDataStream::Ok) {
        map.clear();
    }
}

void readVariantList(QDataStream& in, QVariantList& list) {
    // The list itself counts as depth 0, so its items start at 1, just as if the list had come
    // inside a QVariant.
    readVariantListAt(in, list, 1);
}

void readVariantMap(QDataStream& in, QVariantMap& map) {
    readVariantMapAt(in, map, 1);
}

}  // namespace stream
}  // namespace type
