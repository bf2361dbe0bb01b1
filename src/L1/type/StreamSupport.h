#pragma once

// Readers and writers shared by the stream form of the GUI records.
//
// The change feed's peer writes these records with QDataStream version 19
// (Qt 5.13/5.14), big-endian; `prepareStream` pins a stream to that form.
//
// Qt's own container readers reserve as many elements as the stream's count
// claims, so a corrupt or hostile count makes them allocate gigabytes before
// the data runs out. The readers here grow containers only as elements really
// arrive, stop at the first failed element (leaving the container empty, as
// Qt does), and accept inside a QVariant only the value types Qt Core streams
// safely, nested at most `kMaxVariantDepth` deep.

#include <QDataStream>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>

namespace type {
namespace stream {

// The stream version both ends of the change feed use.
constexpr int kStreamVersion = QDataStream::Qt_5_14;

// Deepest nesting of lists and maps inside one QVariant that is read.
constexpr int kMaxVariantDepth = 32;

// Elements reserved up front at most, whatever the stream's count says.
constexpr quint32 kReserveLimit = 1024;

// Sets the version and byte order of the change-feed form on `stream`.
void prepareStream(QDataStream& stream);

// Whether `value` (and everything inside it) is of a type that the readers
// below accept and Qt streams natively.
bool isStreamable(const QVariant& value);

// Writes `value` in Qt's form. A value that is not streamable is written as
// an invalid QVariant, so the frame stays readable, and the stream's status
// becomes WriteFailed.
void writeVariant(QDataStream& out, const QVariant& value);

// Reads a QVariant in Qt's form. An unknown or refused type sets the status
// to ReadCorruptData and leaves `value` invalid.
void readVariant(QDataStream& in, QVariant& value);

// Reads a QDateTime in Qt's form. One that names a time zone this machine
// does not know is refused (ReadCorruptData, `value` null): Qt would crash
// showing or writing it.
void readDateTime(QDataStream& in, QDateTime& value);

void readStringList(QDataStream& in, QStringList& list);
void readStringMap(QDataStream& in, QMap<QString, QString>& map);
void readVariantList(QDataStream& in, QVariantList& list);
void readVariantMap(QDataStream& in, QVariantMap& map);

// A vector of records, each read with its own operator>> into a fresh record.
template <typename T>
void readVector(QDataStream& in, QVector<T>& vector) {
    vector.clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok) {
        return;
    }
    vector.reserve(static_cast<int>(std::min(count, kReserveLimit)));
    for (quint32 i = 0; i < count; ++i) {
        T item;
        in >> item;
        if (in.status() != QDataStream::Ok) {
            vector.clear();
            return;
        }
        vector.append(std::move(item));
    }
}

template <typename T>
void writeVector(QDataStream& out, const QVector<T>& vector) {
    out << static_cast<quint32>(vector.size());
    for (const T& item : vector) {
        out << item;
    }
}

}  // namespace stream
}  // namespace type
