#include "util/StringUtil.h"

#include <QHash>

#include "config/Constants.h"
#include "core/VnString.h"

namespace util {

namespace constants = config::constants;

namespace {

// The one-character texts of the ASCII codes that cannot stand in a Python
// identifier: everything but digits, letters and the underscore.
const QStringList& invalidCharacters() {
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

const QHash<QString, QString>& storeTypeNames() {
    static const QHash<QString, QString> table = [] {
        const QList<QPair<QString, QStringList>> rows{
            {constants::stringTypeBoolean, {constants::stringTypeBoolean, constants::stringTypeBool}},
            {constants::stringTypeChoice,
             {constants::stringTypeChoice, constants::stringTypeChoiceValue}},
            {constants::stringTypeReal,
             {constants::stringTypeReal, constants::stringTypeDouble, constants::stringTypeFloat}},
            {constants::stringTypeInteger,
             {constants::stringTypeInteger, constants::stringTypeInt,
              constants::stringTypeLongLong}},
            {constants::stringTypeText,
             {constants::stringTypeText, constants::stringTypeString, constants::stringTypeQString,
              constants::stringTypePath, constants::stringTypeQByteArray}},
            {constants::stringTypeStringList,
             {constants::stringTypeStringList, constants::stringTypeQStringList,
              constants::stringTypeQVariantList}},
            {constants::stringTypeStringMap,
             {constants::stringTypeStringMap, constants::stringTypeStringMapCapitals,
              constants::stringTypeQVariantMap}},
            {constants::stringTypeCheckList, {constants::stringTypeCheckList}},
            {constants::stringTypeTable,
             {constants::stringTypeTable, constants::stringTypeTypeTable,
              constants::stringTypeVectorVectorString}},
            {constants::stringTypeStringMapMap,
             {constants::stringTypeStringMapMap, constants::stringTypeQVariantMapMap}},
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

}  // namespace

QString makeDoubleBackSlash() { return QStringLiteral("\\\\"); }

QString escape(const QString& text) {
    static const QString doubleBackSlash = makeDoubleBackSlash();
    QString result = text;
    return result.replace(QLatin1Char('\\'), doubleBackSlash);
}

QString escapeQuote(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('"'), QStringLiteral("\\\""));
}

QString packForDB(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('"'), constants::preferencesInvertedCommasReplacementString);
    result.replace(QLatin1Char('\''), constants::preferencesInvertedCommaReplacementString);
    return result;
}

QString unpackFromDB(const QString& text) {
    // Same order as packForDB.
    QString result = text;
    result.replace(constants::preferencesInvertedCommasReplacementString, QStringLiteral("\""));
    result.replace(constants::preferencesInvertedCommaReplacementString, QStringLiteral("'"));
    return result;
}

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
    result.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QString& invalid : invalidCharacters()) {
        result.remove(invalid, Qt::CaseSensitive);
    }
    return result;
}

QVariant listOrStringIfEmpty(const QStringList& list, const QVariant& fallback) {
    return list.isEmpty() ? fallback : QVariant(list);
}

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
        result.append(QStringLiteral("%1%2%3").arg(it.key(), separator, it.value()));
    }
    return result;
}

VnString toVnString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The C-text constructor stops at the first zero byte.
    return VnString(bytes.constData());
}

QString variantToType(const QVariant& value) {
    const char* const qtName = value.typeName();
    const auto& table = storeTypeNames();
    const auto found = table.constFind(qtName ? QString::fromLatin1(qtName) : QString());
    if (found != table.constEnd()) {
        return found.value();
    }
    // A value type registered under an alias ("ChoiceValue" for a QPair)
    // reports its template name; find it by its type id instead.
    if (value.isValid()) {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (QMetaType::type(it.key().toLatin1().constData()) == value.userType()) {
                return it.value();
            }
        }
    }
    return constants::stringTypeText;
}

}  // namespace util
