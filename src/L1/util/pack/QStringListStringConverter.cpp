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
    // The empty list is written as {""}: it reads back as the empty list,
    // not as a list of one empty item (which would come back as an empty
    // plug-in path or column after every restart).
    if (text.trimmed() == QLatin1String("{\"\"}")) {
        return QStringList();
    }
    return ConverterText::quotedRuns(text);
}

}  // namespace pack
}  // namespace util
