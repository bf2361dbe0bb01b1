/*
 * Stores an ordered list of key and value texts in dictionary form and flattens parsed
 * dictionaries back into it. Reading parses the text first, then pairsOf walks the parsed keys and
 * values, and textOf reduces each value to text. TableStringConverter uses both helpers too, so a
 * change to them alters how tables are read.
 */
#include "util/pack/StringMapStringConverter.h"

#include <QHash>
#include <QLocale>

#include "util/pack/ConverterText.h"
#include "util/pack/LiteralParser.h"

namespace util {
namespace pack {

StringMap StringMapStringConverter::pairsOf(const Literal& dictionary) {
    StringMap pairs;
    // Maps each key to its index in pairs, so a repeat is found without a search: {"a":"1",
    // "b":"2", "a":"3"} gives a=3, then b=2.
    QHash<QString, int> positions;
    for (int i = 0; i < dictionary.keys.size(); ++i) {
        const QString& key = dictionary.keys.at(i);
        const QString value = textOf(dictionary.items[static_cast<size_t>(i)]);
        const auto found = positions.constFind(key);
        if (found != positions.constEnd()) {
            pairs[found.value()].second = value;
        } else {
            // The size before the append is the index the new pair will get.
            positions.insert(key, pairs.size());
            pairs.append({key, value});
        }
    }
    return pairs;
}

QString StringMapStringConverter::textOf(const Literal& literal) {
    switch (literal.kind) {
        case Literal::Kind::Text:
            return literal.scalar.toString();
        case Literal::Kind::Boolean:
            return literal.scalar.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Literal::Kind::Number:
            // A double is formatted here in its shortest exact form, so 2.50 becomes "2.5"; int
            // and long long go through toString().
            if (literal.scalar.userType() == QMetaType::Double) {
                return QString::number(literal.scalar.toDouble(), 'g',
                                       QLocale::FloatingPointShortest);
            }
            return literal.scalar.toString();
        default:
            return QString();
    }
}

QString StringMapStringConverter::variantToString_(const QVariant& value) const {
    const StringMap pairs = value.value<StringMap>();
    QStringList entries;
    entries.reserve(pairs.size());
    for (const auto& pair : pairs) {
        entries.append(ConverterText::quote(pair.first) + QLatin1Char(':') +
                       ConverterText::quote(pair.second));
    }
    return QLatin1Char('{') + entries.join(QLatin1String(", ")) + QLatin1Char('}');
}

QVariant StringMapStringConverter::stringToVariant_(const QString& text) const {
    const std::optional<Literal> literal = LiteralParser::parse(text);
    if (!literal || literal->kind != Literal::Kind::Dictionary) {
        return QVariant::fromValue(StringMap());
    }
    return QVariant::fromValue(pairsOf(*literal));
}

}  // namespace pack
}  // namespace util
