/*
 * Stores an int in decimal; a text such as "2.5" or "3000000000", which is beyond int, fails to
 * convert and reads as 0.
 */
#include "util/pack/IntStringConverter.h"

namespace util {
namespace pack {

QString IntStringConverter::variantToString_(const QVariant& value) const {
    return QString::number(value.toInt());
}

QVariant IntStringConverter::stringToVariant_(const QString& text) const {
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? number : 0;
}

}  // namespace pack
}  // namespace util
