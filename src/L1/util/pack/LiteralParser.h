#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace util {
namespace pack {

// One value of the literal form of stored texts.
struct Literal {
    enum class Kind { Text, Number, Boolean, List, Dictionary };

    Kind kind = Kind::Text;
    // The text, number (int, long long or double) or boolean.
    QVariant scalar;
    // The list's elements, or the dictionary's values in text order.
    std::vector<Literal> items;
    // The dictionary's keys in text order; they may repeat.
    QStringList keys;

    // The value as QVariant: lists as QVariantList, dictionaries as
    // QVariantMap in which a repeated key keeps its last value.
    QVariant toVariant() const;
};

// Reads the literal form of stored texts: texts in double or single quotes,
// numbers, booleans (true, false, True, False), lists in brackets and
// dictionaries in braces, with optional trailing commas and any white space
// between tokens. The text is only ever parsed, never evaluated.
//
// A quote character inside a text is written twice (see ConverterText).
// Nesting deeper than `kMaxDepth` is refused, so a hostile text cannot
// exhaust the stack.
class LiteralParser {
public:
    static constexpr int kMaxDepth = 64;

    // The single value that `text` holds, or nothing when `text` is not
    // exactly one literal (surrounding white space allowed).
    static std::optional<Literal> parse(const QString& text);
};

}  // namespace pack
}  // namespace util
