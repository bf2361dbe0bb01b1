#pragma once

#include <QDateTime>
#include <QString>

namespace model {
namespace util {

// Whether a work item or instance has not started: its status is "pending",
// or it has no start time (none, the Unix epoch, or the farm's empty time).
bool notStarted(const QString& status, const QDateTime& start);

// Whether a time is one: not invalid, the Unix epoch or the farm's empty
// time.
bool hasTime(const QDateTime& time);

// Whether a record last updated at `lastUpdate` is older than `farmTime`
// (the farm's seconds, as a poll's last-update times are): a record
// without a time counts as older than any farm time.
bool olderThanFarmTime(const QDateTime& lastUpdate, qint64 farmTime);

// The time an item has run as "01:01:01": up to its completion when done,
// else up to now. Empty when it has no start time: never the time since an
// epoch.
QString elapsedText(const QDateTime& start, const QDateTime& complete, bool done,
                    const QDateTime& now);

}  // namespace util
}  // namespace model
