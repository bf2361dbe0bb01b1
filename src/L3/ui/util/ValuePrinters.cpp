/*
 * Turns QVariant values into display text by looking up a printer for the value's type in one
 * shared table. variantToString() is the entry point; the map and list printers call it again for
 * their entries, so nested data is printed depth first, whatever mix of types it holds. The
 * printers keep no state, which lets one object serve several type keys.
 */
#include "ui/util/ValuePrinters.h"

#include <QDebug>
#include <QMap>
#include <QStringList>
#include <memory>

namespace ui {
namespace util {

TypeValuePrinter::~TypeValuePrinter() = default;
void TypeValuePrinter::typeValuePrinterDummy() {}
void IntValuePrinter::intValuePrinterDummy() {}
void StringValuePrinter::stringValuePrinterDummy() {}
void MapValuePrinter::MapValuePrinterDummy() {}

QString IntValuePrinter::toString_(const QVariant& value) const {
    return value.type() == QVariant::Int ? QString::number(value.toInt()) : QString();
}

QString StringValuePrinter::toString_(const QVariant& value) const {
    return value.type() == QVariant::String ? value.toString() : QString();
}

QString MapValuePrinter::toString_(const QVariant& value) const {
    // Another type is treated as an empty map and so prints "{}", unlike the other printers, which
    // give the empty text.
    const QVariantMap map = value.type() == QVariant::Map ? value.toMap() : QVariantMap();
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // An entry without a value keeps its key, as in "a:". A map with a = 1 and b = [true, 0.5]
        // becomes "{a:1, b:[true, 0.5]}".
        entries << it.key() + QLatin1Char(':') + variantToString(it.value());
    }
    return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
}

QString ListValuePrinter::toString_(const QVariant& value) const {
    if (value.type() != QVariant::List && value.type() != QVariant::StringList) {
        return QString();
    }
    QStringList entries;
    // toList() also converts a string list, so one loop serves both types. Empty entries keep
    // their place: 1, null, 2 gives "[1, , 2]".
    for (const QVariant& entry : value.toList()) {
        entries << variantToString(entry);
    }
    return QStringLiteral("[%1]").arg(entries.join(QStringLiteral(", ")));
}

QString ScalarValuePrinter::toString_(const QVariant& value) const {
    switch (value.type()) {
        case QVariant::Bool:
        case QVariant::Double:
        case QVariant::LongLong:
        case QVariant::ULongLong:
        case QVariant::UInt:
            return value.toString();
        default:
            return QString();
    }
}

QMap<int, std::shared_ptr<TypeValuePrinter>> buildTypePrinterMap() {
    const auto lists = std::make_shared<ListValuePrinter>();
    const auto scalars = std::make_shared<ScalarValuePrinter>();
    return {
        {QVariant::Int, std::make_shared<IntValuePrinter>()},
        {QVariant::String, std::make_shared<StringValuePrinter>()},
        {QVariant::Map, std::make_shared<MapValuePrinter>()},
        {QVariant::List, lists},
        {QVariant::StringList, lists},
        {QVariant::Bool, scalars},
        {QVariant::Double, scalars},
        {QVariant::LongLong, scalars},
        {QVariant::ULongLong, scalars},
        {QVariant::UInt, scalars},
    };
}

const QMap<int, std::shared_ptr<TypeValuePrinter>>& typePrinterMap() {
    // Built on the first call (thread-safe static), read-only afterwards.
    static const QMap<int, std::shared_ptr<TypeValuePrinter>> table = buildTypePrinterMap();
    return table;
}

QString variantToString(const QVariant& value) {
    // The farm's None.
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    // value() yields a null pointer for a type that has no entry and leaves the shared table
    // unchanged.
    const auto printer = typePrinterMap().value(value.type());
    if (!printer) {
        qDebug() << "WARNING: Value type" << value.typeName() << "is not supported.";
        return QString();
    }
    return printer->toString_(value);
}

}  // namespace util
}  // namespace ui
