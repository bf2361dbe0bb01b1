#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for int values. Writes the decimal text; reads a base-10 integer, 0 for a text that is
// none.
class IntStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
