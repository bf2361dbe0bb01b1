#pragma once

// Text helpers: escaping, the quoting of the central preference store,
// identifier cleaning and the store type names of values.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class VnString;

namespace util {

/// A text of two backslashes.
QString makeDoubleBackSlash();
/// The text with every backslash doubled.
QString escape(const QString& text);
/// The text with every double quote preceded by a backslash.
QString escapeQuote(const QString& text);
/// Quote characters replaced by the preference store's replacement words
/// (double quotes first, then single quotes).
QString packForDB(const QString& text);
/// The reverse of packForDB, in the same order.
QString unpackFromDB(const QString& text);
/// The first character in upper case, the rest unchanged.
QString capitalize(const QString& text);
/// Spaces become underscores, then every ASCII character other than a
/// letter, digit or underscore is removed; characters above 127 stay.
QString sanitise(const QString& text);

/// The list as a variant, or the fallback when the list is empty.
QVariant listOrStringIfEmpty(const QStringList& list, const QVariant& fallback);
/// The map's text for the key when present and not empty, else the fallback.
QString valueIfContainsAndIsNotEmpty(const QString& key, const QMap<QString, QString>& map,
                                     const QString& fallback);
/// "key<separator>value" for every entry, in ascending key order.
QStringList toList(const QMap<QString, QString>& map, const QString& separator);

/// The farm client's string holding the text's UTF-8 bytes up to the first
/// zero byte.
VnString toVnString(const QString& text);

/// The preference store's type name for the value's Qt type ("text" for
/// any type the store does not know).
QString variantToType(const QVariant& value);

}  // namespace util
