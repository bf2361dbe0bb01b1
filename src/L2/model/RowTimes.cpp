/*
 * Tells real times from the values that stand for none, and derives run times and record age from
 * them. QDateTime counts from the Unix epoch, farm times from VnTime::kEpoch, so the two are
 * compared only after shifting by it.
 */
#include "model/RowTimes.h"

#include <algorithm>

#include "core/VnTime.h"
#include "util/DisplayText.h"
#include "util/TimeUtil.h"

namespace model {
namespace util {

namespace {

// The farm counts its times from 2000-01-01 05:00:00 UTC; that instant
// stands for "no time".

bool hasNoTime(const QDateTime& time) {
    return !time.isValid() || time.toMSecsSinceEpoch() == 0 ||
           time.toSecsSinceEpoch() == VnTime::kEpoch;
}

}  // namespace

bool hasTime(const QDateTime& time) {
    return !hasNoTime(time);
}

bool notStarted(const QString& status, const QDateTime& start) {
    return status == QLatin1String("pending") ||
           (start.isValid() && start.toMSecsSinceEpoch() == 0);
}

QString elapsedText(const QDateTime& start, const QDateTime& complete, bool done,
                    const QDateTime& now) {
    if (hasNoTime(start)) {
        return QString();
    }
    const QDateTime end = done ? complete : now;
    if (!end.isValid()) {
        return QString();
    }
    // Milliseconds are subtracted before dividing: from 10.9 s to 12.1 s counts as 1 second, not
    // 2. An end before the start gives 0.
    const qint64 seconds =
        std::max<qint64>(0, (end.toMSecsSinceEpoch() - start.toMSecsSinceEpoch()) / 1000);
    return ::util::durationText(static_cast<double>(seconds));
}

bool olderThanFarmTime(const QDateTime& lastUpdate, qint64 farmTime) {
    if (!lastUpdate.isValid()) {
        return true;
    }
    // Equal seconds do not count as older.
    return lastUpdate.toSecsSinceEpoch() - VnTime::kEpoch < farmTime;
}

}  // namespace util
}  // namespace model
