/*
 * Stores a double as text in a form independent of the user's locale, so 0.5 keeps its point
 * wherever the text is read.
 */
#include "util/pack/DoubleStringConverter.h"

#include <QLocale>

namespace util {
namespace pack {

QString DoubleStringConverter::variantToString_(const QVariant& value) const {
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

QVariant DoubleStringConverter::stringToVariant_(const QString& text) const {
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? number : 0.0;
}

}  // namespace pack
}  // namespace util
