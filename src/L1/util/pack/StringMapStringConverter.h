#pragma once

#include "type/ValueTypes.h"
#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

struct Literal;

// Converter for StringMap values. Writes {"k":"v", ...} in list order; reads
// a dictionary literal keeping text order (a repeated key stays where it
// first appears, with its last value).
class StringMapStringConverter : public IStringConverter {
public:
    // The pairs of a dictionary literal, each value as `textOf` gives it.
    static StringMap pairsOf(const Literal& dictionary);
    // A literal as cell text: a text as it is, a number as the Int or Double
    // converter writes it, a boolean as "true" or "false", a list or
    // dictionary as an empty text.
    static QString textOf(const Literal& literal);

protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
