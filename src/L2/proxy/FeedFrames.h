#pragma once

// The wire forms of the supervisor change feed, read and written in one
// place: the live web socket frame, the 16-byte catch-up request and the
// catch-up reply (a vector of messages). The client reads them; the
// simulated farm's proxy writes them.
//
// Live frame: serial (qint64), change type (qint32), ids (QList<QVariant>),
// then for the update types one row (type::VornItemData) per id in id order.
// Every stream is a QDataStream of version 19, big-endian.

#include <QByteArray>
#include <QString>
#include <QVector>

#include "type/NetworkMessage.h"

namespace type {
using VornChangeType = NetworkMessage::ChangeType;
}  // namespace type

namespace config {
namespace constants {
/// Key of the feed's optional descrambling (webSocketUseEncryption).
inline const QString webSocketEncryptionKey = QStringLiteral("Vo7n");
}  // namespace constants
}  // namespace config

namespace proxy {
namespace frames {

/// Size of the catch-up request: first and last missing serial.
constexpr int kCatchUpRequestSize = 16;

/// Whether a change type is one of the four the feed knows.
bool isKnownChangeType(qint32 changeType);

/// Byte i combined by exclusive-or with code unit (i mod key length) of the
/// key when that unit is below 256; other bytes pass unchanged. Its own
/// inverse. An empty key leaves the data as it is.
QByteArray descramble(const QByteArray& data, const QString& key);

/// The serial at the start of a frame; false when the frame is shorter
/// than one.
bool peekSerial(const QByteArray& frame, qint64& serial);
/// The serial and the change type at the start of a frame; false when the
/// frame is shorter than the two.
bool peekHeader(const QByteArray& frame, qint64& serial, qint32& changeType);

/// Reads a live frame into `message` (serial, change type, ids and, for the
/// update types, the rows keyed by id; a repeated id keeps its later row).
/// False with `error` set when the frame is cut short, a count promises more
/// than follows, a value is of a refused type, or the change type is unknown;
/// `message` is then unspecified.
bool decodeFrame(const QByteArray& frame, type::NetworkMessage& message, QString& error);

/// The live frame of a message: the rows of `updates` are written in the
/// order of `removedIds` for the update types (ids without a row get an
/// empty row of the message's kind), nothing after the ids otherwise.
QByteArray encodeFrame(const type::NetworkMessage& message);

/// The 16-byte catch-up request and its reading (false unless exactly 16
/// bytes).
QByteArray encodeCatchUpRequest(qint64 from, qint64 to);
bool decodeCatchUpRequest(const QByteArray& data, qint64& from, qint64& to);

/// The catch-up reply: count, then each message in its stream form.
QByteArray encodeCatchUpReply(const QVector<type::NetworkMessage>& messages);

}  // namespace frames
}  // namespace proxy
