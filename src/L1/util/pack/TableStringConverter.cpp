/*
 * Stores a table as a list of rows, each a list of quoted cells, and reads several looser forms.
 * The text is parsed whole first, and a failed parse gives an empty table. Rows keep their own
 * lengths, as nothing pads or trims them.
 */
#include "util/pack/TableStringConverter.h"

#include "type/ValueTypes.h"
#include "util/pack/ConverterText.h"
#include "util/pack/LiteralParser.h"
#include "util/pack/StringMapStringConverter.h"

namespace util {
namespace pack {

QString TableStringConverter::variantToString_(const QVariant& value) const {
    const type::Table table = value.value<type::Table>();
    QStringList rows;
    rows.reserve(table.size());
    for (const QVector<QString>& row : table) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString& cell : row) {
            cells.append(ConverterText::quote(cell));
        }
        rows.append(QLatin1Char('[') + cells.join(QLatin1String(", ")) + QLatin1Char(']'));
    }
    return QLatin1Char('[') + rows.join(QLatin1String(", ")) + QLatin1Char(']');
}

QVariant TableStringConverter::stringToVariant_(const QString& text) const {
    type::Table table;
    const std::optional<Literal> literal = LiteralParser::parse(text);
    if (!literal) {
        return QVariant::fromValue(table);
    }
    // Each pair becomes a row of key and value, so {"a":1} reads as [["a", "1"]]; a repeated key
    // gives one row.
    if (literal->kind == Literal::Kind::Dictionary) {
        for (const auto& pair : StringMapStringConverter::pairsOf(*literal)) {
            table.append({pair.first, pair.second});
        }
    } else if (literal->kind == Literal::Kind::List) {
        // Each element gives one row, so row numbers match the text: [["a", 1], "b", 2] gives rows
        // of two, one and no cells.
        for (const Literal& element : literal->items) {
            QVector<QString> row;
            if (element.kind == Literal::Kind::List) {
                for (const Literal& cell : element.items) {
                    row.append(StringMapStringConverter::textOf(cell));
                }
            } else if (element.kind == Literal::Kind::Text) {
                row.append(element.scalar.toString());
            }
            table.append(row);
        }
    }
    return QVariant::fromValue(table);
}

}  // namespace pack
}  // namespace util
