#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for byte array values. Writes Base64 (standard alphabet, "=" padding); reads Base64
// from the text's UTF-8 bytes.
class QByteArrayStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
