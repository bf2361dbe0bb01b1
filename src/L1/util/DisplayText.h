#pragma once

// The texts a user reads for times, durations and quantities, in one form
// per kind wherever they are shown: lists, panes, summaries and dialogs.
//
//  - a date-time: formatDateTimeWithSeconds ("05:23:12 pm" today,
//    "2026/12/23 11:40:21 pm" on another day, "--" for the farm's empty time);
//  - a duration: the lists' run-time form ("45s", "01:01", "01:01:01");
//  - a quantity: the number without needless decimals and its unit, short
//    enough for a narrow spin box ("60 s", "1.5 min", "1 day", "2048 MB").

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace util {

enum class Unit { kSeconds, kMinutes, kDays, kMegabytes };

/// The duration form of a count of seconds; a fraction is dropped, NaN and
/// values past the range of whole seconds are held to it.
QString durationText(double seconds);

/// The duration form of a value that holds a number of seconds; a text
/// (the farm's "--") as it is; the empty text for an empty value.
QString durationText(const QVariant& seconds);

/// The date-time form; the empty text for an invalid date-time.
QString dateTimeText(const QDateTime& dateTime);
QString dateTimeText(const QDateTime& dateTime, const QDate& today);

/// The shortest decimal text of a number: "60", "1.5", "0.25".
QString numberText(double value);

/// The unit after a number, with its leading blank: " s", " min", " MB";
/// " day" for exactly 1 and " days" otherwise.
QString unitSuffix(Unit unit, double value);

/// A number with its unit: "60 s", "1.5 min", "0 days", "2048 MB".
QString quantityText(double value, Unit unit);

/// A line of more than `maxChars` characters cut in its middle: its first
/// and last characters either side of " \u2026 " and its length in
/// characters after it ("head \u2026 tail (1048576 characters)"); a shorter
/// one as it is. A cut never parts the two halves of a character outside
/// the basic plane. Texts the farm sends may be of any length, and Qt lays
/// out a text whole wherever it is shown.
QString cutLine(QStringView line, int maxChars);

}  // namespace util
