#include "cache/pack/LogCacheable.h"

#include <QDebug>
#include <cstring>

#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "api/VnFilter.h"
#include "exception/Assert.h"
#include "model/VnJobId.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace cache {
namespace pack {

namespace {

bool fetchLogs(LogType type, VnCommand& command, VnLogList& logs) {
    // A failed request leaves no logs; what the cache holds stays.
    return type == Stderr ? vnstderr(command, logs) : vnstdout(command, logs);
}

void addInstances(const type::VornJob& job, VnCommand& command) {
    for (const type::VornSubJob& instance : job.subJobs) {
        command.jobids().push(new VnJobId(job.id, instance.id));
    }
}

// The log data as Latin-1 text, up to the first zero byte.
QString logData(const VnLog& log) {
    const VnString& data = log.data();
    const char* bytes = data.value();
    const int length = data.length();
    const void* nul = length > 0 ? std::memchr(bytes, 0, static_cast<size_t>(length)) : nullptr;
    const int used = nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : length;
    return QString::fromLatin1(bytes, used);
}

QString instanceName(int job, int instance) {
    return QStringLiteral("%1.%2").arg(job).arg(instance);
}

}  // namespace

namespace util {

void scanJobLogSizes(const std::shared_ptr<type::VornJob>& job, LogType type, bool& changed,
                     QMap<int, qint64>& sizes) {
    if (!job || job->subJobs.isEmpty()) {
        return;  // nothing to ask about
    }
    VnCommand command;
    command.filters().push(new VnFilter(VnString("len"), VnString("0")));
    addInstances(*job, command);
    VnLogList logs;
    fetchLogs(type, command, logs);
    for (int i = 0; i < logs.length(); ++i) {
        const VnLog* log = logs.get(i);
        if (!log) {
            continue;
        }
        const int instance = log->subid();
        const qint64 size = log->fullsize();
        const auto known = sizes.constFind(instance);
        if (known == sizes.cend()) {
            sizes.insert(instance, size);
            changed = true;
        } else if (size > known.value()) {
            changed = true;
        }
    }
}

}  // namespace util

LogCacheable::LogCacheable(const std::shared_ptr<type::VornJob>& job,
                           const model::JobHistory& history, LogType type)
    : history_(history), type_(type) {
    exception::zavAssert(job != nullptr, QStringLiteral(__FILE__), __LINE__,
                         QStringLiteral("Invalid job passed to log cache"));
    job_ = job;
    dir_.setAutoRemove(true);
    dirty_ = true;
    update();
}

const QString& LogCacheable::logCacheName() {
    static const QString name = QStringLiteral("JOB_LOG_CACHE");
    return name;
}

const QRegularExpression& LogCacheable::workLogStartRegex() {
    static const QRegularExpression pattern(
        QStringLiteral("(?<BOL>^.*got work: \\d+:)(?<workName>.*)(?<EOL> - running.*$)"),
        QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression& LogCacheable::workLogEndRegex() {
    static const QRegularExpression pattern(
        QStringLiteral("(?<BOL>^.*requesting work for: \\d+\\.\\d+)(?<EOL>.*$)"),
        QRegularExpression::MultilineOption);
    return pattern;
}

void LogCacheable::updateJobHistory(const model::JobHistory& history) {
    const bool changed = history.workNames() != history_.workNames() ||
                         history.workRanOnInstanceHistory() != history_.workRanOnInstanceHistory();
    history_ = history;
    if (!changed || dirty_ || job_->todo <= 0) {
        return;
    }
    // The work slices follow the new history: cut again from the texts
    // already held (their files), without asking the supervisor.
    resetWorkOffsets();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        findWorkSlices(it.key(), it.value().text());
    }
}

void LogCacheable::updateJob(const std::shared_ptr<type::VornJob>& job) {
    if (job && job->id == job_->id) {
        job_ = job;
    }
}

QString LogCacheable::instanceFilePath(int instance) const {
    return QStringLiteral("%1/vorn_%2.%3")
        .arg(dir_.path(), instanceName(job_->id, instance),
             type_ == Stderr ? QStringLiteral("err") : QStringLiteral("out"));
}

const QStringList& LogCacheable::logText(const int& instance) {
    static const QStringList empty;
    update();
    const auto it = lines_.constFind(instance);
    return it == lines_.cend() ? empty : it.value();
}

QStringList LogCacheable::logText(const QString& workName, int instance) {
    update();
    const auto work = workOffsets_.find(workName);
    if (work == workOffsets_.end()) {
        qDebug().noquote() << QStringLiteral("%1:%2").arg(QStringLiteral(__FILE__)).arg(__LINE__)
                           << "no logs found for" << workName << "- returning empty log list";
        return QStringList();
    }
    if (!history_.workRanOnInstanceHistory().contains(workName)) {
        qDebug().noquote() << QStringLiteral("%1:%2").arg(QStringLiteral(__FILE__)).arg(__LINE__)
                           << "work not found in workRanOnInstanceHistory";
        return QStringList();
    }
    const LogOffset slice = work.value()[instance];
    const auto lines = lines_.constFind(instance);
    if (lines == lines_.cend()) {
        return QStringList();
    }
    const QString text = lines.value().join(QLatin1Char('\n'));
    return text.mid(slice.position, slice.length).split(QLatin1Char('\n'));
}

int LogCacheable::buildVnCommandForAllSubids_(VnCommand& command) {
    util::scanJobLogSizes(job_, type_, dirty_, sizes_);
    if (!dirty_) {
        return 0;
    }
    command.filters().push(new VnFilter(VnString("pos"), VnString("0")));
    command.filters().push(new VnFilter(VnString("len"), VnString("-1")));
    addInstances(*job_, command);
    return job_->subJobs.size();
}

void LogCacheable::resetWorkOffsets() {
    workOffsets_.clear();
    for (const QString& name : history_.workNames()) {
        // A history entry without a work name has no log of its own.
        if (!name.isEmpty()) {
            workOffsets_.insert(name, QMap<int, LogOffset>());
        }
    }
}

void LogCacheable::findWorkSlices(int instance, const QString& text) {
    QRegularExpressionMatchIterator starts = workLogStartRegex().globalMatch(text);
    while (starts.hasNext()) {
        const QRegularExpressionMatch start = starts.next();
        const QString workName = start.captured(QStringLiteral("workName"));
        const int from = start.capturedStart(QStringLiteral("BOL"));
        const QRegularExpressionMatch end = workLogEndRegex().match(text, from);
        const int to = end.hasMatch() ? end.capturedEnd(QStringLiteral("EOL")) : text.size();
        workOffsets_[workName][instance] = LogOffset{from, to - from};
    }
}

void LogCacheable::update_() {
    VnCommand command;
    if (buildVnCommandForAllSubids_(command) != 0) {
        const bool hasWork = job_->todo > 0;
        if (hasWork) {
            resetWorkOffsets();
        }
        VnLogList logs;
        fetchLogs(type_, command, logs);
        const QString rule(40, QLatin1Char('-'));
        for (int i = 0; i < logs.length(); ++i) {
            const VnLog* log = logs.get(i);
            if (!log) {
                continue;
            }
            const int instance = log->subid();
            sizes_.insert(instance, log->fullsize());
            lines_.insert(instance, QStringList());
            if (log->fullsize() == 0) {
                continue;
            }
            const QString header =
                QStringList{
                    rule,
                    QStringLiteral("  Job Instance: %2").arg(instanceName(job_->id, instance)),
                    rule}
                    .join(QLatin1Char('\n'));
            const QString data = logData(*log);
            lines_.insert(instance, QStringList{header, data});
            const QString text = header + QLatin1Char('\n') + data;
            files_.insert(instance, TextFileCacheable(instanceFilePath(instance), text));
            if (hasWork) {
                findWorkSlices(instance, text);
            }
        }
        dirty_ = false;
        return;
    }
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        lines_.insert(it.key(), it.value().text().split(QLatin1Char('\n')));
    }
}

void LogCacheable::free_() {
    lines_.clear();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        it.value().free();
    }
}

}  // namespace pack
}  // namespace cache
