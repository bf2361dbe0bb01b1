#pragma once

// A failure that repeats (a farm that does not answer, asked again and
// again) logged once, then counted: the first failure of a run is logged as
// it is, the ones after it are counted and written as one summary at most
// once per interval ("<message> (failed 41 more times since 03:12:07)"),
// and the end of the run writes what was still counted.
//
//   logging::RepeatedFailureLog failures_;
//   ...
//   if (!ok) failures_.failed(QStringLiteral("The list could not be read"),
//                             QStringLiteral(__FILE__), __LINE__);
//   else failures_.succeeded(QStringLiteral(__FILE__), __LINE__);
//
// Any thread may call it; one object stands for one kind of failure.

#include <QString>
#include <functional>
#include <mutex>

#include "logging/LogLevels.h"

namespace logging {

class RepeatedFailureLog {
public:
    using Clock = std::function<qint64()>;

    /// Failures are logged at `level`; counted ones are summarised at most
    /// once per `summaryIntervalMs`.
    explicit RepeatedFailureLog(QString level = logLevelError, qint64 summaryIntervalMs = 60000);

    /// One failure. Logged when it begins a run; otherwise counted, and the
    /// count written (with this message) once the interval has passed since
    /// the last record of the run.
    void failed(const QString& message, const QString& file, int line);
    /// The run of failures is over: a count not yet written is written
    /// ("... failed N more times since ...; it works again"). Nothing for a
    /// call that ends no run.
    void succeeded(const QString& file, int line);

    /// Failures counted and not yet written.
    int pending() const;
    bool failing() const;

    /// Milliseconds since the epoch (tests move it by hand).
    void setClock(Clock clock);

private:
    mutable std::mutex mutex_;
    QString level_;
    qint64 intervalMs_;
    Clock clock_;
    bool failing_ = false;
    int pending_ = 0;
    qint64 lastWrittenMs_ = 0;
    qint64 pendingSinceMs_ = 0;
    QString lastMessage_;
};

}  // namespace logging
