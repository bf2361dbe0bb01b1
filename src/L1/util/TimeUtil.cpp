/*
 * Formats, parses and coarsens date-times for display and filtering. The forms without a current
 * time fetch the clock and hand over to the forms that take it, which do the work and read no
 * clock themselves. Parsing goes from the fullest text to the barest: dates with a year, then
 * month and day in today's year, then a time on today's date. Failure shows as an invalid
 * date-time or as the caller's fallback.
 */
#include "util/TimeUtil.h"

#include <QTime>
#include <array>

#include "core/VnTime.h"
#include "type/Duration.h"

namespace util {

QString formatDateTimeWithSeconds(const QDateTime& dateTime) {
    return formatDateTimeWithSeconds(dateTime, QDate::currentDate());
}

QString formatDateTimeWithSeconds(const QDateTime& dateTime, const QDate& today) {
    if (dateTime.date() == today) {
        return dateTime.toString(QStringLiteral("hh:mm:ss ap"));
    }
    // A farm time of 0 means "never" (not started, not finished).
    if (dateTime.isValid() && dateTime.toSecsSinceEpoch() == VnTime::kEpoch) {
        return QStringLiteral("--");
    }
    // An invalid date-time also ends here, and toString gives an empty text for it.
    return dateTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ap"));
}

QDateTime stringToDate(const QString& text) {
    return stringToDate(text, QDate::currentDate());
}

QDateTime stringToDate(const QString& text, const QDate& today) {
    // Lower case comes first so that "4PM" meets the "pm" replacement below.
    QString normalised = text.toLower();
    // "4pm" reads as "4 pm": Qt's "ap" wants the blank.
    if (!normalised.contains(QStringLiteral(" am"))) {
        normalised.replace(QStringLiteral("am"), QStringLiteral(" am"));
    }
    if (!normalised.contains(QStringLiteral(" pm"))) {
        normalised.replace(QStringLiteral("pm"), QStringLiteral(" pm"));
    }

    for (const QString& format : {QStringLiteral("yyyy/MM/dd hh:mm:ss ap"),
                                  QStringLiteral("yyyy/MM/dd"), QStringLiteral("yy/MM/dd")}) {
        // The whole text has to match the format: "2020/01/31" fails the first one and is read by
        // the second, as midnight of that day.
        const QDateTime parsed = QDateTime::fromString(normalised, format);
        if (parsed.isValid()) {
            return parsed;
        }
    }

    // Month and day are read in Qt's default year 1900, so 02/29 is refused.
    const QDate monthDay = QDate::fromString(normalised, QStringLiteral("MM/dd"));
    if (monthDay.isValid()) {
        // With a today in 2024, "01/31" becomes midnight of 2024/01/31, whether that day is past
        // or still ahead.
        return QDateTime(QDate(today.year(), monthDay.month(), monthDay.day()), QTime(0, 0));
    }

    for (const QString& format :
         {QStringLiteral("hh:mm:ss ap"), QStringLiteral("h:mm:ss ap"), QStringLiteral("hh:mm ap"),
          QStringLiteral("h:mm ap"), QStringLiteral("hh ap"), QStringLiteral("h ap")}) {
        const QTime time = QTime::fromString(normalised, format);
        // "4pm" has become "4 pm" by now and gives 16:00 on today's date.
        if (time.isValid()) {
            return QDateTime(today, time);
        }
    }
    return QDateTime();
}

QString humanizeDate(const QVariant& value, const QString& fallback) {
    return humanizeDate(value, fallback, QDateTime::currentSecsSinceEpoch());
}

QString humanizeDate(const QVariant& value, const QString& fallback, qint64 nowSecsSinceEpoch) {
    // The stored type is tested, not convertibility, so a string that reads like a date still gets
    // the fallback.
    if (value.userType() != QMetaType::QDateTime) {
        return fallback;
    }
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid()) {
        return fallback;
    }
    // One row of the table: the largest distance in seconds, inclusive, that it covers, and its
    // wording for each direction.
    struct Bound {
        qint64 upTo;
        const char* past;
        const char* future;
    };
    // Whole periods minus one second; 31 days make a month, 93 three.
    static constexpr std::array<Bound, 12> bounds{{
        {59, "< 1 minute ago", "> 1 minute"},
        {1799, "< 30 minutes ago", "> 30 minutes"},
        {3599, "< 1 hour ago", "> 1 hour"},
        {21599, "< 6 hours ago", "> 6 hours"},
        {43199, "< 12 hours ago", "> 12 hours"},
        {86399, "< 1 day ago", "> 1 day"},
        {172799, "< 2 days ago", "> 2 days"},
        {431999, "< 5 days ago", "> 5 days"},
        {604799, "< 1 week ago", "> 1 week"},
        {1209599, "< 2 weeks ago", "> 2 week"},
        {2678399, "< 1 month ago", "> 1 month"},
        {8035199, "< 3 months ago", "> 3 month"},
    }};
    const qint64 then = dateTime.toSecsSinceEpoch();
    // A value equal to now does not count as past and takes the future wording.
    const bool past = then < nowSecsSinceEpoch;
    const qint64 distance = past ? nowSecsSinceEpoch - then : then - nowSecsSinceEpoch;
    // The rows must stay in ascending order, because the first that fits wins: 5400 seconds ago
    // passes 59, 1799 and 3599 and stops at 21599, "< 6 hours ago".
    for (const Bound& bound : bounds) {
        if (distance <= bound.upTo) {
            return QString::fromLatin1(past ? bound.past : bound.future);
        }
    }
    return past ? QStringLiteral("< 1 year ago") : QStringLiteral("> 1 year");
}

QString prettyPrintSecondsAsTime(qint64 seconds) {
    return type::prettyPrintSecondsAsTime(seconds);
}

}  // namespace util
