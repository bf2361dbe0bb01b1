/*
 * Turns the change feed's byte arrays into messages and back, for live frames as well as catch-up
 * requests and replies. A received frame may first be descrambled, then has its header peeked at
 * so that the reader can judge the serial, and is decoded whole only after that. No function keeps
 * state between calls: each opens its own stream and passes it through prepareStream before the
 * first field, which keeps both directions on the same format.
 */
#include "proxy/FeedFrames.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

#include "type/StreamSupport.h"

namespace proxy {
namespace frames {

namespace {

// Decides whether rows follow the ids. decodeFrame and encodeFrame both branch on it, so the two
// sides agree on where a frame ends.
bool isUpdate(qint32 changeType) {
    return changeType == type::NetworkMessage::JobsUpdated ||
           changeType == type::NetworkMessage::WorkersUpdated;
}

QString statusText(const QDataStream& in) {
    switch (in.status()) {
        case QDataStream::ReadPastEnd:
            return QStringLiteral("frame ends early");
        case QDataStream::ReadCorruptData:
            return QStringLiteral("corrupt or refused value");
        default:
            return QStringLiteral("unreadable data");
    }
}

}  // namespace

// A range test, so it depends on the order of the enumerators: any value between these two passes.
bool isKnownChangeType(qint32 changeType) {
    return changeType >= type::NetworkMessage::JobsUpdated &&
           changeType <= type::NetworkMessage::WorkersRemoved;
}

QByteArray descramble(const QByteArray& data, const QString& key) {
    if (key.isEmpty()) {
        return data;
    }
    QByteArray out(data);
    const int keyLength = key.size();
    for (int i = 0; i < out.size(); ++i) {
        const ushort unit = key.at(i % keyLength).unicode();
        // A unit that is skipped still uses up its place in the key. With a four-unit key, byte 5
        // always pairs with unit 1.
        if (unit < 256) {
            out[i] = static_cast<char>(static_cast<uchar>(out.at(i)) ^ unit);
        }
    }
    return out;
}

bool peekSerial(const QByteArray& frame, qint64& serial) {
    if (frame.size() < 8) {
        return false;
    }
    QDataStream in(frame);
    type::stream::prepareStream(in);
    in >> serial;
    return in.status() == QDataStream::Ok;
}

bool peekHeader(const QByteArray& frame, qint64& serial, qint32& changeType) {
    // Eight bytes of serial and four of change type. A frame of 8 to 11 bytes fails here but still
    // passes peekSerial, which lets the reader recognise a short frame of serial 0.
    if (frame.size() < 12) {
        return false;
    }
    QDataStream in(frame);
    type::stream::prepareStream(in);
    in >> serial >> changeType;
    return in.status() == QDataStream::Ok;
}

bool decodeFrame(const QByteArray& frame, type::NetworkMessage& message, QString& error) {
    // Unbuffered: every field is copied once, straight out of the frame,
    // instead of through the device's read buffer.
    QBuffer device;
    // Set before opening, because QBuffer ignores setData once it is open.
    device.setData(frame);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QDataStream in(&device);
    type::stream::prepareStream(in);
    qint64 serial = 0;
    qint32 changeType = 0;
    in >> serial >> changeType;
    if (in.status() != QDataStream::Ok) {
        error = QStringLiteral("frame of %1 bytes is too short for its header").arg(frame.size());
        return false;
    }
    if (!isKnownChangeType(changeType)) {
        error = QStringLiteral("unknown change type %1").arg(changeType);
        return false;
    }
    message.serial = serial;
    message.changeType = changeType;
    // Rows are added by key below, so those of a reused message would otherwise remain.
    message.updates.clear();
    type::stream::readVariantList(in, message.removedIds);
    if (in.status() != QDataStream::Ok) {
        error = QStringLiteral("id list: %1").arg(statusText(in));
        return false;
    }
    if (isUpdate(changeType)) {
        // Rows are matched to ids by position alone. Ids 7, 7 consume two rows and leave one
        // entry, holding the second.
        for (const QVariant& id : qAsConst(message.removedIds)) {
            in >> message.updates[id];
            if (in.status() != QDataStream::Ok) {
                error = QStringLiteral("row %1: %2").arg(id.toString(), statusText(in));
                return false;
            }
        }
    }
    return true;
}

QByteArray encodeFrame(const type::NetworkMessage& message) {
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    // An update without an id list takes its ids from the rows, in key order.
    const QVariantList ids = message.removedIds.isEmpty() && isUpdate(message.changeType)
                                 ? message.updates.keys()
                                 : message.removedIds;
    out << qint64(message.serial) << qint32(message.changeType) << quint32(ids.size());
    for (const QVariant& id : ids) {
        type::stream::writeVariant(out, id);
    }
    if (isUpdate(message.changeType)) {
        const int kind = message.changeType == type::NetworkMessage::JobsUpdated
                             ? type::VornItemData::kJob
                             : type::VornItemData::kWorker;
        for (const QVariant& id : ids) {
            const auto it = message.updates.constFind(id);
            if (it != message.updates.cend()) {
                out << it.value();
            } else {
                // Keeps the positions aligned: for ids 3, 5, 9 without a row for 5, the reader
                // would otherwise take the row of 9 for 5.
                type::VornItemData empty;
                empty.kind = kind;
                out << empty;
            }
        }
    }
    return frame;
}

QByteArray encodeCatchUpRequest(qint64 from, qint64 to) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    out << from << to;
    return data;
}

bool decodeCatchUpRequest(const QByteArray& data, qint64& from, qint64& to) {
    if (data.size() != kCatchUpRequestSize) {
        return false;
    }
    QDataStream in(data);
    type::stream::prepareStream(in);
    in >> from >> to;
    return in.status() == QDataStream::Ok;
}

QByteArray encodeCatchUpReply(const QVector<type::NetworkMessage>& messages) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    type::stream::prepareStream(out);
    // readCatchUp takes this apart piecemeal, first the count and then one message at a time.
    type::stream::writeVector(out, messages);
    return data;
}

}  // namespace frames
}  // namespace proxy
