/*
 * Gives each stored type name one shared constant, so that code writing a name and code looking it
 * up use the same text. The constants are inline variables, so every source file that includes the
 * header shares the same objects. The texts are themselves stored data: changing one here would
 * leave names already written without a match.
 */
#pragma once

// The names of the value types that settings, preferences and submission
// forms store beside a value's text ("bool", "stringlist", "type::Table"):
// the converters of util::stringToVariant are chosen by them.

#include <QString>

namespace util {

inline const QString stringTypeBool = QStringLiteral("bool");
inline const QString stringTypeBoolean = QStringLiteral("boolean");
inline const QString stringTypeChoice = QStringLiteral("choice");
inline const QString stringTypeChoiceValue = QStringLiteral("ChoiceValue");
inline const QString stringTypeDouble = QStringLiteral("double");
inline const QString stringTypeFloat = QStringLiteral("float");
inline const QString stringTypeReal = QStringLiteral("real");
inline const QString stringTypeInt = QStringLiteral("int");
inline const QString stringTypeInteger = QStringLiteral("integer");
inline const QString stringTypeLongLong = QStringLiteral("longlong");
inline const QString stringTypeString = QStringLiteral("string");
inline const QString stringTypeText = QStringLiteral("text");
inline const QString stringTypeStringList = QStringLiteral("stringlist");
inline const QString stringTypeCheckList = QStringLiteral("checklist");
inline const QString stringTypeStringMap = QStringLiteral("stringmap");
// Differs from "stringmap" only in its capitals. QString comparison is case-sensitive, so the two
// are separate names and a lookup has to know both.
inline const QString stringTypeStringMapCapitals = QStringLiteral("StringMap");
inline const QString stringTypeStringMapMap = QStringLiteral("stringmapmap");
inline const QString stringTypeTable = QStringLiteral("table");
inline const QString stringTypeTypeTable = QStringLiteral("type::Table");
// The blank between the closing angle brackets belongs to the name, as in Qt 5's normalised names
// of nested templates; without it the text would not match.
inline const QString stringTypeVectorVectorString = QStringLiteral("QVector<QVector<QString> >");
inline const QString stringTypeQString = QStringLiteral("QString");
inline const QString stringTypePath = QStringLiteral("type::Path");
inline const QString stringTypeQByteArray = QStringLiteral("QByteArray");
inline const QString stringTypeQStringList = QStringLiteral("QStringList");
inline const QString stringTypeQVariantList = QStringLiteral("QVariantList");
inline const QString stringTypeQVariantMap = QStringLiteral("QVariantMap");
// Unlike QVariantList and QVariantMap, this is not a type name that Qt itself defines.
inline const QString stringTypeQVariantMapMap = QStringLiteral("QVariantMapMap");

}  // namespace util
