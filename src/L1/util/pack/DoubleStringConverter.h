#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for double values. Writes the shortest text that reads back to the same number; reads
// in the C locale, 0 for a text that is no number.
class DoubleStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
