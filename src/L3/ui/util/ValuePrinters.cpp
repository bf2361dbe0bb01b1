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
    const QVariantMap map = value.type() == QVariant::Map ? value.toMap() : QVariantMap();
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        entries << it.key() + QLatin1Char(':') + variantToString(it.value());
    }
    return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", ")));
}

QMap<int, std::shared_ptr<TypeValuePrinter>> buildTypePrinterMap() {
    return {
        {QVariant::Int, std::make_shared<IntValuePrinter>()},
        {QVariant::String, std::make_shared<StringValuePrinter>()},
        {QVariant::Map, std::make_shared<MapValuePrinter>()},
    };
}

const QMap<int, std::shared_ptr<TypeValuePrinter>>& typePrinterMap() {
    // Built on the first call (thread-safe static), read-only afterwards.
    static const QMap<int, std::shared_ptr<TypeValuePrinter>> table = buildTypePrinterMap();
    return table;
}

QString variantToString(const QVariant& value) {
    const auto printer = typePrinterMap().value(value.type());
    if (!printer) {
        qDebug() << "WARNING: Value type" << value.typeName() << "is not supported.";
        return QString();
    }
    return printer->toString_(value);
}

}  // namespace util
}  // namespace ui
