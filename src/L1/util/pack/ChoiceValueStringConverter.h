#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for ChoiceValue values. Writes {"a", "b"}, "b": the choices in braces, then the
// selected choice. Reads the quoted runs; the last is the selection. No run gives a null value.
class ChoiceValueStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
