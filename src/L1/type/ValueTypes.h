#pragma once

// Small value types that settings, argument widgets and controls carry in
// QVariants. They are registered with Qt's meta-type system under the names
// below, which are also the type names the text converters are chosen by.

#include <QDebug>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

// The offered choices and the selected one.
using ChoiceValue = QPair<QStringList, QString>;
// An ordered key and value list; keys may repeat.
using StringMap = QList<QPair<QString, QString>>;
// A map of maps.
using QVariantMapMap = QMap<QString, QVariantMap>;
// A text map.
using QStringMap = QMap<QString, QString>;

namespace type {

// A table of text cells; rows may differ in length.
using Table = QVector<QVector<QString>>;

// Registers every value and record type of this layer with Qt's meta-type
// system (names and typedef aliases), so that they can be named in queued
// signal connections. Safe to call more than once and from any thread.
void registerMetaTypes();

}  // namespace type

Q_DECLARE_METATYPE(ChoiceValue)
Q_DECLARE_METATYPE(StringMap)
Q_DECLARE_METATYPE(QVariantMapMap)
Q_DECLARE_METATYPE(QStringMap)
Q_DECLARE_METATYPE(type::Table)

class VnString;

// Debug forms: the farm client's string as its UTF-8 text without quotes; a
// choice value as ("a", "b") "b"; a StringMap as each key and
// then its value, quoted, in list order.
QDebug operator<<(QDebug debug, const VnString& value);
QDebug operator<<(QDebug debug, const ChoiceValue& value);
QDebug operator<<(QDebug debug, const StringMap& value);
