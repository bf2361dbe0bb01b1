#pragma once

// Date and time texts of the lists and filters. Each function that depends
// on the current time has a form that takes it, for tests and for callers
// that format many values against one instant.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace util {

/// "hh:mm:ss ap" for a date-time of today, "--" for the start of farm
/// time, else "yyyy/MM/dd hh:mm:ss ap".
QString formatDateTimeWithSeconds(const QDateTime& dateTime);
QString formatDateTimeWithSeconds(const QDateTime& dateTime, const QDate& today);

/// A date-time from a filter text ("2020/01/31 4:30:00 pm", "20/01/31",
/// "01/31", "4pm" ...), or an invalid date-time.
QDateTime stringToDate(const QString& text);
QDateTime stringToDate(const QString& text, const QDate& today);

/// A coarse age ("< 1 hour ago") or lead ("> 2 days") of a date-time value;
/// the fallback for any other value, and for an invalid date-time.
QString humanizeDate(const QVariant& value, const QString& fallback);
QString humanizeDate(const QVariant& value, const QString& fallback, qint64 nowSecsSinceEpoch);

/// A duration in seconds as the lists show it: "45s", "01:01", "01:01:01"
/// (type::prettyPrintSecondsAsTime).
QString prettyPrintSecondsAsTime(qint64 seconds);

}  // namespace util
