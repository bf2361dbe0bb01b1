#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for bool values. Writes "true" or "false"; reads true when the text contains "true" in
// any letter case.
class BoolStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
