/*
 * Stores a map in the dictionary form that LiteralParser reads. Only bool keeps its type on the
 * way out: 5 is written as "5" and reads back as text. Text that is not a dictionary gives an
 * empty map, the same result as a stored empty map.
 */
#include "util/pack/QVariantMapStringConverter.h"

#include "util/pack/ConverterText.h"
#include "util/pack/LiteralParser.h"

namespace util {
namespace pack {

QString QVariantMapStringConverter::storeVariantMap(const QVariantMap& map) {
    QStringList entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString key = ConverterText::quote(it.key()) + QLatin1Char(':');
        // Bare true and false let the parser tell a bool from the text "true", which is quoted.
        if (it.value().userType() == QMetaType::Bool) {
            entries.append(key +
                           (it.value().toBool() ? QLatin1String("true") : QLatin1String("false")));
        } else {
            entries.append(key + ConverterText::quote(it.value().toString()));
        }
    }
    return QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString QVariantMapStringConverter::variantToString_(const QVariant& value) const {
    return storeVariantMap(value.toMap());
}

QVariant QVariantMapStringConverter::stringToVariant_(const QString& text) const {
    if (text.trimmed().isEmpty()) {
        return QVariantMap();
    }
    const std::optional<Literal> literal = LiteralParser::parse(text);
    if (!literal || literal->kind != Literal::Kind::Dictionary) {
        return QVariantMap();
    }
    return literal->toVariant();
}

}  // namespace pack
}  // namespace util
