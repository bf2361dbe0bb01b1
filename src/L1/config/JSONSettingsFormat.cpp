#include "config/JSONSettingsFormat.h"

#include <QFileDevice>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <exception>

#include "config/Constants.h"
#include "config/SettingsFileRecovery.h"
#include "logging/LogManager.h"
#include "util/StringUtil.h"

namespace config {

namespace {

// The whole text must be the type form; a line break may be inside the text.
const QRegularExpression& typeFormPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\Atype::(\\S+), (.*)\\z"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Always written in the type form, as every earlier file has them.
const QStringList& customTypeNames() {
    static const QStringList names{::util::stringTypeChoiceValue, ::util::stringTypeQVariantMapMap,
                                   ::util::stringTypeStringMapCapitals,
                                   ::util::stringTypeQByteArray};
    return names;
}

// Types that JSON carries itself (numbers come back as doubles).
bool isJsonNative(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QString:
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
        case QMetaType::QJsonValue:
        case QMetaType::QJsonObject:
        case QMetaType::QJsonArray:
        case QMetaType::QJsonDocument:
            return true;
        default:
            return false;
    }
}

QString typeNameOf(const QVariant& value) {
    const char* const name = value.typeName();
    return name ? QString::fromLatin1(name) : QString();
}

// A text that the reader would turn into a typed value.
bool readsAsTypeForm(const QString& text) {
    const QRegularExpressionMatch match = typeFormPattern().match(text);
    return match.hasMatch() && util::hasStringConverter(match.captured(1));
}

QString typeForm(const QString& typeName, const QString& text) {
    return QStringLiteral("type::%1, %2").arg(typeName, text);
}

// Every JSON number as a double, at any depth: the JSON library gives
// whole numbers as 64-bit integers, which no text converter takes.
QVariant numbersAsDoubles(const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
            return value.toDouble();
        case QMetaType::QVariantList: {
            QVariantList list = value.toList();
            for (QVariant& item : list) {
                item = numbersAsDoubles(item);
            }
            return list;
        }
        case QMetaType::QVariantMap: {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                it.value() = numbersAsDoubles(it.value());
            }
            return map;
        }
        default:
            return value;
    }
}

}  // namespace

namespace json {

QVariant toStoredValue(const QVariant& value) {
    const QString typeName = typeNameOf(value);
    if (customTypeNames().contains(typeName, Qt::CaseSensitive)) {
        return typeForm(typeName, util::variantToString(value));
    }
    // JSON cannot carry a table or a path; its own conversion would write
    // null and lose the value, so they take the type form too.
    if (!isJsonNative(value) && util::hasStringConverter(typeName)) {
        return typeForm(typeName, util::variantToString(value));
    }
    // A plain text that looks like the type form would come back as another
    // value; wrapped as a text it comes back as itself.
    if (value.userType() == QMetaType::QString && readsAsTypeForm(value.toString())) {
        return typeForm(::util::stringTypeQString, value.toString());
    }
    return value;
}

QVariant fromStoredValue(const QString& key, const QVariant& stored) {
    if (stored.userType() != QMetaType::QString) {
        return stored;
    }
    const QString text = stored.toString();
    const QRegularExpressionMatch match = typeFormPattern().match(text);
    if (!match.hasMatch()) {
        return stored;
    }
    const QString typeName = match.captured(1);
    if (!util::hasStringConverter(typeName)) {
        // Kept as it stands, so that writing the file back loses nothing.
        VN_LOG_WARNING(
            QStringLiteral("Settings file entry '%1' has the unknown type '%2'; it is kept as text")
                .arg(key, typeName));
        return stored;
    }
    QVariant value;
    try {
        value = util::stringToVariant(typeName, match.captured(2));
    } catch (const std::exception&) {
        value = QVariant();
    }
    // A converter answers a text it cannot read with no value at all: taken
    // as the setting's value, that ended the program at its start, at every
    // start, over one entry edited by hand ("type::ChoiceValue, left").
    if (!value.isValid()) {
        VN_LOG_WARNING(
            QStringLiteral("Settings file entry '%1' could not be read as '%2'; it is kept as text")
                .arg(key, typeName));
        return stored;
    }
    return value;
}

}  // namespace json

bool readJSONSettings(QIODevice& device, QMap<QString, QVariant>& map) {
    // A damaged file gives the members that still read (the store keeps
    // them); the settings manager has kept such a file aside before.
    const QVariantMap read =
        SettingsFileRecovery::readableMembers(device.readAll(), nullptr).toVariantMap();
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        map.insert(it.key(), json::fromStoredValue(it.key(), numbersAsDoubles(it.value())));
    }
    return true;
}

bool writeJSONSettings(QIODevice& device, const QMap<QString, QVariant>& map) {
    QVariantMap copy;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        copy.insert(it.key(), json::toStoredValue(it.value()));
    }
    const QByteArray text = QJsonDocument::fromVariant(copy).toJson(QJsonDocument::Indented);
    // A full disk takes part of the text without an error, or fails only
    // when the last buffered part is flushed, which the temporary file's
    // commit does not check: either would put a cut file in place of the
    // whole one. False keeps the file as it was.
    if (device.write(text) != text.size()) {
        return false;
    }
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        return file->flush();
    }
    return true;
}

}  // namespace config
