#pragma once

// The local settings file: one JSON object whose members are the store's
// keys. Plain JSON values are written as they are; values JSON cannot carry
// are written as the text "type::<type name>, <text form>" and read back
// through the text converters.

#include <QIODevice>
#include <QMap>
#include <QString>
#include <QVariant>

namespace config {

/// Reads the whole device; of a damaged file the members that still read are
/// given, of one whose top level is not an object none. Always true.
bool readJSONSettings(QIODevice& device, QMap<QString, QVariant>& map);
/// Writes every entry, indented. False when the device did not take the
/// whole text (a full disk): the settings file is then left as it was.
bool writeJSONSettings(QIODevice& device, const QMap<QString, QVariant>& map);

namespace json {
/// The stored form of one value (what the writer puts into the JSON tree).
QVariant toStoredValue(const QVariant& value);
/// The value of one member as read (what the reader makes of it).
QVariant fromStoredValue(const QString& key, const QVariant& stored);
}  // namespace json

}  // namespace config
