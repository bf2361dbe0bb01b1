#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for QVariantMapMap values. Writes the map's stream form in Base64; reads it back, an
// empty map for anything else.
class QVariantMapMapStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
