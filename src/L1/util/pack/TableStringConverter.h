#pragma once

#include "util/pack/IStringConverter.h"

namespace util {
namespace pack {

// Converter for type::Table values. Writes [["a", "b"], ["c"]]; reads a list of rows, or a
// dictionary whose pairs become two-cell rows.
class TableStringConverter : public IStringConverter {
protected:
    QString variantToString_(const QVariant& value) const override;
    QVariant stringToVariant_(const QString& text) const override;
};

}  // namespace pack
}  // namespace util
