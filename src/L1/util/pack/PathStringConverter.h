#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for type::Path values. Writes the path text; reads a path without native separators.
class PathStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
