/*
 * Formats second counts as text; fractional counts are first cut to whole seconds and held to the
 * qint64 range, then take the same path.
 */
#include "type/Duration.h"

#include <cmath>
#include <limits>

namespace type {

QString prettyPrintSecondsAsTime(qint64 seconds) {
    // Negative counts end here too, so -75 gives "-75s".
    if (seconds < 60) {
        return QStringLiteral("%1s").arg(seconds);
    }
    const auto twoDigits = [](qint64 n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600) {
        return QStringLiteral("%1:%2").arg(twoDigits(seconds / 60), twoDigits(seconds % 60));
    }
    // Hours are not wrapped into days: 360000 gives "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(seconds / 3600), twoDigits((seconds % 3600) / 60), twoDigits(seconds % 60));
}

QString wholeSecondsAsTime(double seconds) {
    if (std::isnan(seconds)) {
        return prettyPrintSecondsAsTime(0);
    }
    const double whole = std::trunc(seconds);
    // 2^63 as a double: the first value past the range of qint64.
    const double limit = static_cast<double>(std::numeric_limits<qint64>::max());
    // Casting a double outside the qint64 range is undefined, so both ends are caught before the
    // cast.
    if (whole >= limit) {
        return prettyPrintSecondsAsTime(std::numeric_limits<qint64>::max());
    }
    if (whole <= -limit) {
        return prettyPrintSecondsAsTime(std::numeric_limits<qint64>::min());
    }
    return prettyPrintSecondsAsTime(static_cast<qint64>(whole));
}

}  // namespace type
