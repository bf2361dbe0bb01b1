#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for text values. The text itself, both ways.
class QStringStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
