#include "util/pack/QStringListStringConverter.h"

#include "util/pack/ConverterText.h"

namespace util {
namespace pack {

QString QStringListStringConverter::storeStringList(const QStringList& list) {
    if (list.isEmpty()) {
        return QStringLiteral("{\"\"}");
    }
    QStringList items;
    items.reserve(list.size());
    for (const QString& item : list) {
        items.append(ConverterText::quote(item));
    }
    return QLatin1Char('{') + items.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString QStringListStringConverter::variantToString_(const QVariant& value) const {
    return storeStringList(value.toStringList());
}

QVariant QStringListStringConverter::stringToVariant_(const QString& text) const {
    return ConverterText::quotedRuns(text);
}

}  // namespace pack
}  // namespace util
