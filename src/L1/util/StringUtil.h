#pragma once

// Text helpers: escaping, the quoting of the central preference store,
// identifier cleaning, typed values as stored text, and path remapping.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class VnString;

namespace util {

/// Stands for a single quote in values written to the preference store.
inline const QString preferencesInvertedCommaReplacementString =
    QStringLiteral("||INVERTED_COMMA||");
/// Stands for a double quote in values written to the preference store.
inline const QString preferencesInvertedCommasReplacementString =
    QStringLiteral("||INVERTED_COMMAS||");

/// A text of two backslashes.
QString makeDoubleBackSlash();
/// The text with every backslash doubled.
QString escape(const QString& text);
/// The text with every double quote preceded by a backslash.
QString escapeQuote(const QString& text);
/// The text as one word of a worker's shell (/bin/sh): in single quotes,
/// each single quote of it written as '\''. No character of it is then read
/// by the shell: blanks, double quotes, $, backticks, ; and backslashes
/// reach the program as they stand. A blank after a blank is set apart by
/// an empty quoted pair (' '' '), so that the command line's folding of
/// blank runs leaves every blank of the text in place.
QString shellQuote(const QString& text);
/// The text of one shell word as the shell reads it: single-quoted parts
/// as they stand, double-quoted parts and bare characters with their
/// backslash escapes resolved. The inverse of shellQuote.
QString shellUnquote(const QString& word);
/// A shell word at the start of the text (quoted parts, escapes and bare
/// characters up to an unquoted blank), as a regular expression.
QString shellWordPattern();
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

/// The preference store's type name for the value's Qt type ("text" for
/// any type the store does not know).
QString variantToType(const QVariant& value);
/// The value that the converter chosen by typeName reads from the text; an
/// unknown type name is a failed assertion. The type name always comes from
/// beside the text (settings file, preference store, argument definition),
/// never from the text itself.
QVariant stringToVariant(const QString& typeName, const QString& text);
/// Whether stringToVariant knows the type name (so that readers of stored
/// text can refuse an unknown name without a failed assertion).
bool hasStringConverter(const QString& typeName);
/// The text that the converter chosen by the value's type writes for it; an
/// unknown type (an empty value, a 64-bit integer) is a failed assertion.
QString variantToString(const QVariant& value);

/// The client library's string of a text: its UTF-8 bytes up to the first
/// zero (farm::toVnString, the one crossing between the two).
VnString toVnString(const QString& text);
/// The client library's string of a value's stored text (variantToString).
VnString toVnString(const QVariant& value);

/// The path rewritten by the remapping rows of the setting
/// UI_VIEWER_PATH_REMAPPING, read through setPathRemappingSource.
QString mapPath(const QString& path);
/// The path rewritten by the given rows: a type::Table, or a StringMap whose
/// pairs count as two-cell rows; any other value leaves the path alone. Each
/// row's first cell is a regular expression anchored at the start and
/// matched case-insensitively; its match is replaced by the second cell
/// (back-references such as \1 are filled). Later rows see the output of
/// earlier ones; rows of fewer than two cells are skipped.
QString mapPath(const QString& path, const QVariant& remapping);
/// Where mapPath(path) reads the current rows from. The settings layer
/// installs a reader of UI_VIEWER_PATH_REMAPPING; until then, and after an
/// empty function, there are no rows.
void setPathRemappingSource(std::function<QVariant()> source);

}  // namespace util
