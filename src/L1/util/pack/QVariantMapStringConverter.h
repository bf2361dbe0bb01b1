#pragma once

#include <QVariantMap>

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for map text -> QVariant values. Writes {"k":"v", "b":true}: entries in ascending key
// order, booleans bare, every other value as quoted text. Reads a dictionary literal.
class QVariantMapStringConverter : public IStringConverter {
public:
    // The text form of `map`.
    static QString storeVariantMap(const QVariantMap& map);

protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
