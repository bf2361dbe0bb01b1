/*
 * Passes text through unchanged; a value that QVariant cannot turn into text writes as an empty
 * one.
 */
#include "util/pack/QStringStringConverter.h"

namespace util {
namespace pack {

QString QStringStringConverter::variantToString_(const QVariant& value) const {
    return value.toString();
}

QVariant QStringStringConverter::stringToVariant_(const QString& text) const {
    return text;
}

}  // namespace pack
}  // namespace util
