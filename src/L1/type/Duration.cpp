#include "type/Duration.h"

namespace type {

QString prettyPrintSecondsAsTime(qint64 seconds) {
    if (seconds < 60) {
        return QStringLiteral("%1s").arg(seconds);
    }
    const auto twoDigits = [](qint64 n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    if (seconds < 3600) {
        return QStringLiteral("%1:%2").arg(twoDigits(seconds / 60), twoDigits(seconds % 60));
    }
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(seconds / 3600), twoDigits((seconds % 3600) / 60), twoDigits(seconds % 60));
}

}  // namespace type
