/*
 * Stores a bool as a word; on reading, a text without "true", such as "1" or "", gives false.
 */
#include "util/pack/BoolStringConverter.h"

namespace util {
namespace pack {

QString BoolStringConverter::variantToString_(const QVariant& value) const {
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

QVariant BoolStringConverter::stringToVariant_(const QString& text) const {
    return text.contains(QLatin1String("true"), Qt::CaseInsensitive);
}

}  // namespace pack
}  // namespace util
