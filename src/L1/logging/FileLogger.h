#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "logging/ILogger.h"

namespace logging {
namespace pack {

/// Appends one line per record to a log file and keeps the file small by
/// rotating it: the log is moved aside under a dated name (keeping `count`
/// files in all) or, when only one file is kept, cut to its newest lines.
///
/// The two limits come from the settings "UI_LOGFILE_COUNT" and
/// "UI_MAX_LOGFILE_SIZE", which start-up reads and hands in; a logger reads
/// them once, when it is made. The file is opened and closed for every
/// record and no lock is taken, so several loggers (one per level) may share
/// one file.
class FileLogger : public ILogger {
public:
    /// Used when the count setting is missing.
    static constexpr int defaultLogFileCount = 3;
    /// Used when the size setting is missing (MB).
    static constexpr int defaultMaxLogFileSizeMB = 2;

    /// May rotate the file at once when it is already above the limit.
    explicit FileLogger(QString path, int logFileCount = defaultLogFileCount,
                        int maxLogFileSizeMB = defaultMaxLogFileSizeMB);

    QString path() const { return path_; }
    int logFileCount() const { return count_; }
    int maxLogFileSizeMB() const { return sizeInMB_; }
    /// In bytes; zero or less means that the file is never rotated or cut.
    qint64 sizeLimit() const { return sizeLimit_; }

    /// One line of the file, with its final line feed.
    static QString formatLine(const QDateTime& when, const QString& level, const QString& message,
                              const QString& file, int line);

protected:
    void log_(const QString& level, const QString& message, const QString& file, int line) override;

private:
    QString path_;
    int count_;
    int sizeInMB_;
    qint64 sizeLimit_;
};

namespace util {

/// Rotates the log at `path`. With `count` above 1 the file is renamed to
/// "<dir>/<base>_<yyyyMMdd>_<HHmmss>.log" (left in place when that name is
/// taken); then the oldest rotated files "<base>_*_*.log" are deleted so that
/// `count` - 1 remain. With `count` exactly 1 every rotated file is deleted
/// and a log above `limit` bytes is cut to its newest whole lines (at most
/// `limit` characters). A `limit` of zero or less does nothing at all: a
/// disabled size limit must never cost the user old logs.
/// File-system failures are ignored.
void rotateLog(const QString& path, int count, qint64 limit,
               const QDateTime& now = QDateTime::currentDateTime());

}  // namespace util
}  // namespace pack
}  // namespace logging
