#pragma once

// The standard-output or standard-error logs of every instance of one job,
// fetched from the supervisor and kept one file per instance in a temporary
// directory of the cache's own. Each access asks only for the logs' sizes;
// the logs themselves are fetched again (all instances in one request) only
// when one has changed size or a new instance appeared. Serves an instance's whole
// log or the part of it that belongs to one work item, cut out between the
// "got work:" line of the item and the next "requesting work for:" line.
//
// A log too large for one reply of the client is cut to its last part, and
// notice() says so, as it says why an instance shows nothing.
//
// No lock: its users serialise every call, and its updates make blocking
// requests, so they run off the GUI thread.

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "cache/ICacheable.h"
#include "cache/TextFileCacheable.h"
#include "model/JobHistory.h"
#include "type/VornJob.h"

class VnCommand;
class VnLogList;

namespace cache {
namespace pack {

/// Which log a cache holds; the file suffix is "out" or "err".
enum LogType { Stdout = 0, Stderr = 1 };

/// The slice of an instance text that belongs to one work item.
struct LogOffset {
    qint32 position = 0;
    qint32 length = 0;
};

class LogCacheable : public ICacheable {
public:
    /// Fails its assertion for a null job; fetches at once.
    LogCacheable(const std::shared_ptr<type::VornJob>& job, const model::JobHistory& history,
                 LogType type);
    ~LogCacheable() override = default;

    /// The cache manager's category of every job-log cache.
    static const QString& logCacheName();
    static const QRegularExpression& workLogStartRegex();
    static const QRegularExpression& workLogEndRegex();

    /// Takes the job's current history; one that names other work items or
    /// other instances for them has the work slices cut again from the texts
    /// held (nothing is fetched for it).
    void updateJobHistory(const model::JobHistory& history);
    /// Takes a newer record of the same job (its instances are what the
    /// next update asks about).
    void updateJob(const std::shared_ptr<type::VornJob>& job);
    void setDirty() { dirty_ = true; }

    /// Updates, then the lines of the instance (an empty list when the
    /// cache has none for it).
    const QStringList& logText(const int& instance);
    /// Updates, then the lines of the work item's slice of the instance.
    QStringList logText(const QString& workName, int instance);
    /// Updates, then the instance's text (its header, a line feed and its
    /// log) as one string, shared with the cache: the lines of a log of
    /// millions of lines, each a string of its own, took many times the
    /// log's size. Empty when the cache has none for it.
    QString instanceText(int instance);
    /// Updates, then the work item's slice of the instance's text; `held`
    /// (when given) tells whether the cache has a text for the instance
    /// (logText() gives no lines, not one empty line, when it has none).
    QString workText(const QString& workName, int instance, bool* held = nullptr);
    /// Why the instance's text, as the last update left it, is empty or only
    /// a part of its log ("no log yet", "log larger than 64 MB: showing the
    /// last 64 MB", a failed fetch); empty when it is the whole log.
    QString notice(int instance) const;

    /// Of a log larger than this, only its last part of this size is
    /// fetched and shown; smaller when the client's replies are capped lower.
    static qint64 shownLogBytes();
    /// The log data as text: UTF-8 where it is valid UTF-8, other lines
    /// byte by byte as Latin-1; a zero byte as U+FFFD.
    static QString decodeLog(const char* bytes, int length);

    /// The instance file's path ("<dir>/vorn_<job>.<instance>.<out|err>").
    QString instanceFilePath(int instance) const;

protected:
    void update_() override;
    void free_() override;
    /// The fetch request for every instance; 0 when nothing is to be fetched.
    int buildVnCommandForAllSubids_(VnCommand& command);

private:
    void resetWorkOffsets();
    void findWorkSlices(int instance, const QString& text);
    /// Stores the fetched logs; `cutAt` is where each cut log's window
    /// began (its text starts at its first whole line).
    void takeLogs(VnLogList& logs, bool hasWork, const QMap<int, qint64>& cutAt);
    /// Fetches every instance's log in one request, or each on its own
    /// (the large ones cut to their last part) when one reply would be too
    /// large for the client; the instances whose fetch failed.
    QList<int> fetchAll(VnCommand& command, bool hasWork);
    QList<int> allInstances() const;
    void noteFailure(const QList<int>& instances, const QString& why);

    std::shared_ptr<type::VornJob> job_;
    model::JobHistory history_;
    LogType type_;
    QTemporaryDir dir_;
    /// The lines logText() handed out, made from the texts when asked.
    QMap<int, QStringList> lines_;
    /// Each instance's text, the one its file's memory copy holds.
    QMap<int, QString> texts_;
    /// The instances whose text was read back from its file by the last
    /// update (their lines are the text's single lines, not the header and
    /// the log as fetched).
    QSet<int> restored_;
    QMap<int, TextFileCacheable> files_;
    QMap<int, qint64> sizes_;
    QMap<QString, QMap<int, LogOffset>> workOffsets_;
    QMap<int, QString> notices_;   // logs shown cut
    QMap<int, QString> failures_;  // logs the last update could not ask for
    bool scanned_ = true;          // the last size scan was answered
    bool dirty_ = true;
};

namespace util {

/// Asks for the sizes of the job's instance logs (no log data). A log of
/// another size or an instance not seen before sets `changed` (never cleared here) and a
/// new instance's size is recorded. False when the farm did not answer.
bool scanJobLogSizes(const std::shared_ptr<type::VornJob>& job, LogType type, bool& changed,
                     QMap<int, qint64>& sizes);

}  // namespace util

}  // namespace pack
}  // namespace cache
