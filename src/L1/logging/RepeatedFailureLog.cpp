/*
 * Condenses repeated failures into few log records. The first failed() opens a run and is logged;
 * later ones raise pending_ until a summary is due, and succeeded() closes the run with whatever
 * is left. No timer is involved, so a count waits for the next call to either method.
 */
#include "logging/RepeatedFailureLog.h"

#include <QDateTime>
#include <utility>

#include "logging/LogManager.h"

namespace logging {

namespace {

qint64 wallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString clockText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

QString countText(int count, qint64 sinceMs) {
    return QStringLiteral("failed %1 more %2 since %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("time") : QStringLiteral("times"))
        .arg(clockText(sinceMs));
}

}  // namespace

RepeatedFailureLog::RepeatedFailureLog(QString level, qint64 summaryIntervalMs)
    : level_(std::move(level)), intervalMs_(summaryIntervalMs), clock_(&wallClockMs) {}

void RepeatedFailureLog::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty clock restores the wall clock, as calling an empty std::function would throw.
    clock_ = clock ? std::move(clock) : Clock(&wallClockMs);
}

int RepeatedFailureLog::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

bool RepeatedFailureLog::failing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_;
}

void RepeatedFailureLog::failed(const QString& message, const QString& file, int line) {
    QString record;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The clock runs under mutex_, so it must not call back into this object.
        const qint64 now = clock_();
        lastMessage_ = message;
        if (!failing_) {
            failing_ = true;
            pending_ = 0;
            lastWrittenMs_ = now;
            record = message;
        } else {
            if (pending_ == 0) {
                pendingSinceMs_ = now;
            }
            ++pending_;
            // With an interval of 60000 and a record at 0, failures at 20000 and 40000 are only
            // counted; one at 60000 writes "failed 3 more times", dated from 20000.
            if (now - lastWrittenMs_ < intervalMs_) {
                return;
            }
            record = QStringLiteral("%1 (%2)").arg(message, countText(pending_, pendingSinceMs_));
            pending_ = 0;
            lastWrittenMs_ = now;
        }
    }
    // Written outside the lock: a logger may itself log.
    LogManager::log(level_, record, file, line);
}

void RepeatedFailureLog::succeeded(const QString& file, int line) {
    QString record;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failing_) {
            return;
        }
        failing_ = false;
        // With nothing pending, the last failure is already in the log, so its message goes
        // without a count.
        record = pending_ > 0 ? QStringLiteral("%1 (%2); it works again")
                                    .arg(lastMessage_, countText(pending_, pendingSinceMs_))
                              : QStringLiteral("%1: it works again").arg(lastMessage_);
        pending_ = 0;
    }
    LogManager::log(logLevelInfo, record, file, line);
}

}  // namespace logging
