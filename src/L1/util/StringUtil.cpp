/*
 * Text helpers for quoting, identifiers, stored preferences, variants and path remapping. Variants
 * become text and back through a registry of converters looked up by type name; where a value's
 * own name is not listed, a scan by type id finds its alias. variantToType() uses the same two
 * steps on a separate table that gives the store's type names. Path remapping reads its rules from
 * a replaceable source, the one piece of changeable shared state here, guarded by a mutex.
 */
#include "util/StringUtil.h"

#include <QHash>
#include <QRegExp>
#include <memory>
#include <mutex>

#include "core/VnString.h"
#include "exception/Assert.h"
#include "farm/VnQt.h"
#include "type/ValueTypes.h"
#include "util/ValueTypeNames.h"
#include "util/pack/BoolStringConverter.h"
#include "util/pack/ChoiceValueStringConverter.h"
#include "util/pack/DoubleStringConverter.h"
#include "util/pack/IntStringConverter.h"
#include "util/pack/PathStringConverter.h"
#include "util/pack/QByteArrayStringConverter.h"
#include "util/pack/QStringListStringConverter.h"
#include "util/pack/QStringStringConverter.h"
#include "util/pack/QVariantMapMapStringConverter.h"
#include "util/pack/QVariantMapStringConverter.h"
#include "util/pack/StringMapStringConverter.h"
#include "util/pack/TableStringConverter.h"

namespace util {

namespace {

// The one-character texts of the ASCII codes that cannot stand in a Python
// identifier: everything but digits, letters and the underscore.
const QStringList& invalidCharacters() {
    // Built once, on first use: 65 of the 128 codes remain after the 63 allowed ones are left out.
    static const QStringList list = [] {
        QStringList result;
        for (int code = 0; code < 128; ++code) {
            const QChar c(code);
            const bool keep = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                              (code >= 'a' && code <= 'z') || code == '_';
            if (!keep) {
                result.append(QString(c));
            }
        }
        return result;
    }();
    return list;
}

// Leads from every listed spelling of a type to the name the store uses. The rows are written
// store name first, with all spellings after it, and turned round below so that a lookup is one
// hash access. Each store name is among its own spellings and so leads to itself; the double and
// float names both lead to stringTypeReal.
const QHash<QString, QString>& storeTypeNames() {
    static const QHash<QString, QString> table = [] {
        const QList<QPair<QString, QStringList>> rows{
            {::util::stringTypeBoolean, {::util::stringTypeBoolean, ::util::stringTypeBool}},
            {::util::stringTypeChoice, {::util::stringTypeChoice, ::util::stringTypeChoiceValue}},
            {::util::stringTypeReal,
             {::util::stringTypeReal, ::util::stringTypeDouble, ::util::stringTypeFloat}},
            {::util::stringTypeInteger,
             {::util::stringTypeInteger, ::util::stringTypeInt, ::util::stringTypeLongLong}},
            {::util::stringTypeText,
             {::util::stringTypeText, ::util::stringTypeString, ::util::stringTypeQString,
              ::util::stringTypePath, ::util::stringTypeQByteArray}},
            {::util::stringTypeStringList,
             {::util::stringTypeStringList, ::util::stringTypeQStringList,
              ::util::stringTypeQVariantList}},
            {::util::stringTypeStringMap,
             {::util::stringTypeStringMap, ::util::stringTypeStringMapCapitals,
              ::util::stringTypeQVariantMap}},
            {::util::stringTypeCheckList, {::util::stringTypeCheckList}},
            {::util::stringTypeTable,
             {::util::stringTypeTable, ::util::stringTypeTypeTable,
              ::util::stringTypeVectorVectorString}},
            {::util::stringTypeStringMapMap,
             {::util::stringTypeStringMapMap, ::util::stringTypeQVariantMapMap}},
        };
        QHash<QString, QString> result;
        for (const auto& row : rows) {
            for (const QString& qtName : row.second) {
                result.insert(qtName, row.first);
            }
        }
        return result;
    }();
    return table;
}

using ConverterRegistry = QHash<QString, std::shared_ptr<const pack::IStringConverter>>;

// Type name -> converter; several names share one converter. "longlong" is
// deliberately absent: no converter reads or writes 64-bit integers.
ConverterRegistry makeConverterRegistry() {
    // The aliases below ("ChoiceValue", "StringMap" ...) must be known to
    // the meta-type system for values to be found by type id.
    type::registerMetaTypes();
    ConverterRegistry registry;
    const auto add = [&registry](const std::shared_ptr<const pack::IStringConverter>& converter,
                                 const QStringList& names) {
        for (const QString& name : names) {
            registry.insert(name, converter);
        }
    };
    add(std::make_shared<pack::BoolStringConverter>(),
        {::util::stringTypeBool, ::util::stringTypeBoolean});
    add(std::make_shared<pack::ChoiceValueStringConverter>(),
        {::util::stringTypeChoiceValue, ::util::stringTypeChoice});
    add(std::make_shared<pack::DoubleStringConverter>(),
        {::util::stringTypeDouble, ::util::stringTypeFloat, ::util::stringTypeReal});
    add(std::make_shared<pack::IntStringConverter>(),
        {::util::stringTypeInt, ::util::stringTypeInteger});
    add(std::make_shared<pack::QStringStringConverter>(),
        {::util::stringTypeQString, ::util::stringTypeString, ::util::stringTypeText});
    // Paths and byte arrays have converters of their own here, although storeTypeNames() files
    // both under the text name. Which converter runs thus depends on whether the Qt name or the
    // store name is looked up.
    add(std::make_shared<pack::PathStringConverter>(), {::util::stringTypePath});
    add(std::make_shared<pack::QByteArrayStringConverter>(), {::util::stringTypeQByteArray});
    add(std::make_shared<pack::QStringListStringConverter>(),
        {::util::stringTypeQStringList, ::util::stringTypeStringList,
         ::util::stringTypeQVariantList});
    add(std::make_shared<pack::QVariantMapStringConverter>(),
        {::util::stringTypeQVariantMap, ::util::stringTypeCheckList, ::util::stringTypeStringMap});
    add(std::make_shared<pack::QVariantMapMapStringConverter>(),
        {::util::stringTypeQVariantMapMap, ::util::stringTypeStringMapMap});
    // Also apart from the QVariantMap converter, while storeTypeNames() gives both kinds of map
    // the same store name.
    add(std::make_shared<pack::StringMapStringConverter>(), {::util::stringTypeStringMapCapitals});
    add(std::make_shared<pack::TableStringConverter>(),
        {::util::stringTypeTable, ::util::stringTypeTypeTable,
         ::util::stringTypeVectorVectorString});
    return registry;
}

// The name a value is looked up by: its Qt type name, or empty.
QString qtTypeName(const QVariant& value) {
    // An invalid variant has no type name, and the null pointer must not reach the conversion.
    const char* const name = value.typeName();
    return name ? QString::fromLatin1(name) : QString();
}

// A value type registered under an alias ("ChoiceValue" for a QPair of a
// list and a text) may report its template spelling as its name; find the
// registered name with the same type id.
template <typename Table>
typename Table::const_iterator findByTypeId(const Table& table, const QVariant& value) {
    // QMetaType::type() gives 0 for a name nobody registered, which is also the type id of an
    // invalid variant. Without this check such a value would match the first unregistered name in
    // the table.
    if (!value.isValid()) {
        return table.constEnd();
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (QMetaType::type(it.key().toLatin1().constData()) == value.userType()) {
            return it;
        }
    }
    return table.constEnd();
}

// Guards pathRemappingSource, which mapPath() copies and setPathRemappingSource() replaces.
std::mutex pathRemappingMutex;
std::function<QVariant()> pathRemappingSource;

}  // namespace

QString makeDoubleBackSlash() {
    return QStringLiteral("\\\\");
}

// Doubles each backslash. Where a text needs escapeQuote() as well, this has to run first:
// afterwards it would also double the backslashes put before the quotes.
QString escape(const QString& text) {
    static const QString doubleBackSlash = makeDoubleBackSlash();
    QString result = text;
    return result.replace(QLatin1Char('\\'), doubleBackSlash);
}

QString escapeQuote(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('"'), QStringLiteral("\\\""));
}

// Wraps a text in single quotes as one shell word. Nothing can be escaped inside single quotes, so
// a quote in the text closes the word, adds an escaped quote and opens it again: "it's" becomes
// 'it'\''s'. shellUnquote() reverses this.
QString shellQuote(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    result.append(QLatin1Char('\''));
    QChar previous;
    for (const QChar c : text) {
        if (c == QLatin1Char('\'')) {
            result.append(QStringLiteral("'\\''"));
        } else {
            // Two blanks in a row are parted by closing and reopening the quotes, so "a", two
            // spaces, "b" becomes 'a '' b'. The shell joins the pieces to the same text, yet no
            // two blanks stand side by side in the result. The initial null character is not a
            // space, so a leading blank adds nothing.
            if (c.isSpace() && previous.isSpace()) {
                result.append(QStringLiteral("''"));
            }
            result.append(c);
        }
        previous = c;
    }
    result.append(QLatin1Char('\''));
    return result;
}

// Undoes shell quoting in one pass, keeping track of which kind of quote is open. Quoted and bare
// pieces that touch are joined, variables are not expanded, and a quote left open runs to the end
// of the word without an error.
QString shellUnquote(const QString& word) {
    QString result;
    result.reserve(word.size());
    enum class In { kBare, kSingle, kDouble } in = In::kBare;
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        switch (in) {
            case In::kSingle:
                if (c == QLatin1Char('\'')) {
                    in = In::kBare;
                } else {
                    // Between single quotes a backslash is an ordinary character.
                    result.append(c);
                }
                break;
            case In::kDouble:
                if (c == QLatin1Char('"')) {
                    in = In::kBare;
                } else if (c == QLatin1Char('\\') && i + 1 < word.size() &&
                           QStringLiteral("$`\"\\").contains(word.at(i + 1))) {
                    result.append(word.at(++i));
                } else {
                    result.append(c);
                }
                break;
            case In::kBare:
                if (c == QLatin1Char('\'')) {
                    in = In::kSingle;
                } else if (c == QLatin1Char('"')) {
                    in = In::kDouble;
                } else if (c == QLatin1Char('\\') && i + 1 < word.size()) {
                    // Outside quotes the backslash gives way to whatever follows it. One at the
                    // very end has nothing to escape and is kept by the branch below.
                    result.append(word.at(++i));
                } else {
                    result.append(c);
                }
                break;
        }
    }
    return result;
}

// Matches one shell word, made of touching pieces: single-quoted, double-quoted with backslash
// escapes, a backslash with its character, or a plain character. So a' b'c is one word despite its
// blank. A quote that is never closed fits none of the pieces and ends the match. The groups do
// not capture, so a larger pattern built around this one keeps its own capture numbers.
QString shellWordPattern() {
    return QStringLiteral("(?:'[^']*'|\"(?:[^\"\\\\]|\\\\.)*\"|\\\\.|[^\\s'\"\\\\])+");
}

// Swaps both kinds of quote for their replacement texts. These have no escape, so unpackFromDB()
// gives back the same text only if the input did not hold one of them already.
QString packForDB(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('"'), ::util::preferencesInvertedCommasReplacementString);
    result.replace(QLatin1Char('\''), ::util::preferencesInvertedCommaReplacementString);
    return result;
}

QString unpackFromDB(const QString& text) {
    // Same order as packForDB.
    QString result = text;
    result.replace(::util::preferencesInvertedCommasReplacementString, QStringLiteral("\""));
    result.replace(::util::preferencesInvertedCommaReplacementString, QStringLiteral("'"));
    return result;
}

// Changes the first character alone and leaves the case of the rest: "fooBar" gives "FooBar". The
// empty text returns early because it has no first character to write to.
QString capitalize(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QString result = text;
    result[0] = result[0].toUpper();
    return result;
}

QString sanitise(const QString& text) {
    QString result = text;
    // Has to come before the removal below, since the space is itself among the invalid
    // characters: "my job-1" becomes "my_job1". Characters beyond ASCII are not in that list and
    // stay, as does a leading digit.
    result.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QString& invalid : invalidCharacters()) {
        result.remove(invalid, Qt::CaseSensitive);
    }
    return result;
}

QVariant listOrStringIfEmpty(const QStringList& list, const QVariant& fallback) {
    return list.isEmpty() ? fallback : QVariant(list);
}

// A key that is present with an empty value counts as missing and gives the fallback.
QString valueIfContainsAndIsNotEmpty(const QString& key, const QMap<QString, QString>& map,
                                     const QString& fallback) {
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found.value().isEmpty()) {
        return fallback;
    }
    return found.value();
}

QStringList toList(const QMap<QString, QString>& map, const QString& separator) {
    QStringList result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The arg() overload with several texts fills all places in one pass, so a "%2" inside a
        // key or value is not taken for a place. The entries come out in key order, as QMap sorts
        // them.
        result.append(QStringLiteral("%1%2%3").arg(it.key(), separator, it.value()));
    }
    return result;
}

// Tries the value's own type name, then its type id. A value neither finds is filed as text,
// whereas variantToString() asserts in that case.
QString variantToType(const QVariant& value) {
    const auto& table = storeTypeNames();
    auto found = table.constFind(qtTypeName(value));
    if (found == table.constEnd()) {
        found = findByTypeId(table, value);
    }
    return found != table.constEnd() ? found.value() : ::util::stringTypeText;
}

QVariant stringToVariant(const QString& typeName, const QString& text) {
    // Made on the first call, when the converters' types are registered too; C++ guards the
    // initialization of a local static against concurrent first calls.
    static const ConverterRegistry registry = makeConverterRegistry();
    const auto found = registry.constFind(typeName);
    // The iterator is dereferenced right after, so an unknown name must not get past this check.
    // Only the exact name is tried, as there is no value here whose type id could help.
    exception::zavAssert(
        found != registry.constEnd(), QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("Unknown type '%1' for conversion to variant").arg(typeName));
    return found.value()->stringToVariant(text);
}

// Lets a caller ask before stringToVariant() would assert. The 64-bit integer name gives false
// here, though variantToType() files such values under stringTypeInteger, which does have a
// converter.
bool hasStringConverter(const QString& typeName) {
    static const ConverterRegistry registry = makeConverterRegistry();
    return registry.contains(typeName);
}

QString variantToString(const QVariant& value) {
    static const ConverterRegistry registry = makeConverterRegistry();
    const QString typeName = qtTypeName(value);
    auto found = registry.constFind(typeName);
    // The scan goes through the whole registry, so it runs only when the direct lookup has failed.
    if (found == registry.constEnd()) {
        found = findByTypeId(registry, value);
    }
    exception::zavAssert(
        found != registry.constEnd(), QStringLiteral(__FILE__), __LINE__,
        QStringLiteral("Unknown type '%1' for conversion from variant").arg(typeName));
    return found.value()->variantToString(value);
}

QString mapPath(const QString& path) {
    // A copy is taken under the lock, so the reader stays usable even if setPathRemappingSource()
    // replaces it during the call. Without a source the path comes back unchanged.
    std::function<QVariant()> source;
    {
        std::lock_guard<std::mutex> lock(pathRemappingMutex);
        source = pathRemappingSource;
    }
    // Read outside the lock: the reader goes through the settings layer.
    return source ? mapPath(path, source()) : path;
}

QString mapPath(const QString& path, const QVariant& remapping) {
    // Both accepted forms are brought to rows of pattern and replacement. A value of another type
    // leaves no rows, and so the path as it was.
    type::Table rows;
    if (remapping.userType() == qMetaTypeId<type::Table>()) {
        rows = remapping.value<type::Table>();
    } else if (remapping.userType() == qMetaTypeId<StringMap>()) {
        for (const auto& pair : remapping.value<StringMap>()) {
            rows.append({pair.first, pair.second});
        }
    }
    QString result = path;
    // Rows apply in order, each to the result of the one before. With "/mnt/a" to "/vol/a" and
    // then "/vol" to "/data", the path "/mnt/a/x" ends as "/data/a/x". Rows without both cells are
    // passed over.
    for (const QVector<QString>& row : rows) {
        if (row.size() < 2) {
            continue;
        }
        // The first cell is a pattern on purpose (users write "/mnt/(\\w+)").
        const QRegExp pattern(QStringLiteral("^") + row.at(0), Qt::CaseInsensitive,
                              QRegExp::RegExp);
        // The second cell may refer to captures of the first: "/mnt/(\w+)" with "/vol/\1" turns
        // "/mnt/x/y" into "/vol/x/y".
        result.replace(pattern, row.at(1));
    }
    return result;
}

// Takes effect from the next mapPath() call that reads the source; an empty function switches the
// remapping off.
void setPathRemappingSource(std::function<QVariant()> source) {
    std::lock_guard<std::mutex> lock(pathRemappingMutex);
    pathRemappingSource = std::move(source);
}

VnString toVnString(const QString& text) {
    return farm::toVnString(text);
}

// Goes through variantToString(), so a value whose type has no converter asserts here as well.
VnString toVnString(const QVariant& value) {
    return farm::toVnString(variantToString(value));
}

}  // namespace util
