#include "config/WidgetSizes.h"

#include <QtGlobal>
#include <cmath>

namespace config {

namespace {
// The value as a number; texts and doubles beyond int are taken whole,
// without wrapping through int.
double numberOf(const QVariant& value, bool* ok) {
    const double number = value.toDouble(ok);
    if (!*ok || std::isnan(number)) {
        *ok = false;
        return 0.0;
    }
    return number;
}
}  // namespace

int statusButtonIconSize(const QVariant& value) {
    bool ok = false;
    const double number = numberOf(value, &ok);
    if (!ok || number <= 0.0) {
        return 0;
    }
    return static_cast<int>(qMin(number, static_cast<double>(kMaxStatusButtonIconSize)));
}

int fontPointSize(const QVariant& value) {
    bool ok = false;
    const double number = numberOf(value, &ok);
    if (!ok || number < 1.0) {
        return 0;
    }
    return static_cast<int>(qMin(number, static_cast<double>(kMaxFontPointSize)));
}

}  // namespace config
