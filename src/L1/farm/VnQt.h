#pragma once

// The one crossing between the farm client library's values and Qt's. The
// library knows nothing of Qt; every text, list and time that passes between
// the two goes through these functions, so that the rules below hold
// everywhere:
//
// - Farm texts are UTF-8 bytes. Towards Qt every byte counts, zero bytes
//   included (the string's length, not its first zero, ends it); an empty
//   or undefined farm string becomes the null QString, so the many empty
//   fields of a reply cost no allocation. Bytes that are not UTF-8 become
//   replacement characters.
// - Towards the farm a text becomes its UTF-8 bytes up to the first zero
//   character: the farm's texts are C texts, so nothing after it could
//   arrive.
// - A farm time counts seconds from the farm's epoch (VnTime::kEpoch); 0
//   means unset. Towards Qt it becomes a date-time showing local time, the
//   unset time the date-time of the epoch itself (which lists show as
//   "--"). Towards the farm an invalid date-time is the unset time.
//
// Below every other folder of the foundation: it needs only Qt and the
// client library.

#include <QDateTime>
#include <QString>
#include <QStringList>

class VnString;
class VnStringList;
class VnTime;

namespace farm {

/// The text of a farm string (see above: all bytes, null for empty).
QString toQString(const VnString& text);

/// The farm string of a text: its UTF-8 bytes up to the first zero. A
/// function here, not a constructor of VnString: the library has no Qt.
VnString toVnString(const QString& text);

/// Every element converted with toQString, in order.
QStringList toQStringList(const VnStringList& list);

/// Every element converted with toVnString, in order.
VnStringList toVnStringList(const QStringList& list);

/// The date-time of a farm time, showing local time (unset: the epoch).
QDateTime toQDateTime(const VnTime& time);

/// The farm time of a date-time: its whole seconds (fractions dropped
/// towards the past); invalid is unset. Instants outside the farm's range
/// (about 1932 to 2068) are held at its first or last second.
VnTime toVnTime(const QDateTime& dateTime);

/// Unix seconds as a date-time showing local time. Uses the zone's offset
/// at that instant (offset-from-UTC form), which avoids the per-value cost
/// of Qt's local-time conversion.
QDateTime localDateTimeFromUnix(qint64 unixSeconds);

}  // namespace farm
