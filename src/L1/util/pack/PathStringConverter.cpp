#include "util/pack/PathStringConverter.h"

#include "type/Path.h"

namespace util {
namespace pack {

QString PathStringConverter::variantToString_(const QVariant& value) const {
    // value() converts through the meta-type system where it can and gives
    // an empty path otherwise.
    return value.value<type::Path>().path(1);
}

QVariant PathStringConverter::stringToVariant_(const QString& text) const {
    return QVariant::fromValue(type::Path(text, false));
}

}  // namespace pack
}  // namespace util
