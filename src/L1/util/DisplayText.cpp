/*
 * Turns numbers, durations, date-times and long lines into the texts a user reads. Overloads lead
 * to one shared form each: a numeric variant ends in the double version of durationText(), and a
 * date-time given without a day is measured against the current date. quantityText() joins
 * numberText() and unitSuffix(). Nothing here keeps state between calls.
 */
#include "util/DisplayText.h"

#include <limits>

#include "type/Duration.h"
#include "util/TimeUtil.h"

namespace util {

QString durationText(double seconds) {
    return ::type::wholeSecondsAsTime(seconds);
}

QString durationText(const QVariant& seconds) {
    if (!seconds.isValid() || seconds.isNull()) {
        return QString();
    }
    // The stored type decides, not the content: a text "90" is not parsed as seconds and comes
    // back as "90".
    switch (seconds.userType()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return durationText(seconds.toDouble());
        default:
            return seconds.toString();
    }
}

QString dateTimeText(const QDateTime& dateTime) {
    return dateTimeText(dateTime, QDate::currentDate());
}

QString dateTimeText(const QDateTime& dateTime, const QDate& today) {
    if (!dateTime.isValid()) {
        return QString();
    }
    return formatDateTimeWithSeconds(dateTime, today);
}

// Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3".
QString numberText(double value) {
    // 'g' with the full precision of a double, which gives no trailing zeros.
    return QString::number(value, 'g', std::numeric_limits<double>::digits10);
}

QString unitSuffix(Unit unit, double value) {
    const bool one = value == 1.0;
    switch (unit) {
        case Unit::kSeconds:
            return QStringLiteral(" s");
        case Unit::kMinutes:
            return QStringLiteral(" min");
        case Unit::kDays:
            return one ? QStringLiteral(" day") : QStringLiteral(" days");
        case Unit::kMegabytes:
            return QStringLiteral(" MB");
    }
    return QString();
}

QString quantityText(double value, Unit unit) {
    return numberText(value) + unitSuffix(unit, value);
}

QString cutLine(QStringView line, int maxChars) {
    // At least 2, so that head and tail each start with one character and head - 1 is a valid
    // index.
    const int bound = qMax(2, maxChars);
    const int length = int(line.size());
    if (length <= bound) {
        return line.toString();
    }
    // With a bound of 4, "abcdefghij" keeps two characters at each end: "ab … ij (10 characters)".
    // The marker and the count come on top of the bound.
    int head = bound / 2;
    if (line.at(head - 1).isHighSurrogate()) {
        --head;
    }
    int tail = length - bound / 2;
    if (line.at(tail).isLowSurrogate()) {
        ++tail;
    }
    return line.left(head).toString() + QStringLiteral(" \u2026 ") + line.mid(tail).toString() +
           QStringLiteral(" (%1 characters)").arg(length);
}

}  // namespace util
