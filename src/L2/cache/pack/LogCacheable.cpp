#include "cache/pack/LogCacheable.h"

#include <QDebug>
#include <QFile>
#include <QTextCodec>
#include <algorithm>
#include <climits>
#include <cstring>

#include "api/VnApi.h"
#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "api/VnFilter.h"
#include "core/VnConnection.h"
#include "core/VnError.h"
#include "exception/Assert.h"
#include "logging/LogManager.h"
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

/// The client's own words for its last failure on this thread.
QString clientFailure() {
    const VnError& transport = vnlastfailure().error;
    const VnError& error = transport.integervalue() != VnError::kNone ? transport : vnerror();
    if (error.integervalue() == VnError::kNone || error.reason().length() == 0) {
        return QStringLiteral("the supervisor did not answer");
    }
    return QString::fromUtf8(error.reason().value(), error.reason().length());
}

/// "64 MB", "512 KB", "900 bytes".
QString sizeText(qint64 bytes) {
    const auto in = [bytes](qint64 unit, const char* name) {
        const double value = double(bytes) / double(unit);
        return QStringLiteral("%1 %2")
            .arg(bytes % unit == 0 ? QString::number(bytes / unit) : QString::number(value, 'f', 1))
            .arg(QLatin1String(name));
    };
    if (bytes >= (qint64(1) << 20)) {
        return in(qint64(1) << 20, "MB");
    }
    if (bytes >= 1024) {
        return in(1024, "KB");
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

const QString& noLogYet() {
    static const QString text = QStringLiteral("no log yet");
    return text;
}

/// A reply's bytes are the log data and a little of their own; a window
/// of a log is kept to half of what the client accepts.
qint64 replyBudget() {
    return qint64(VnConnection::defaultMaxlength()) / 2;
}

QString instanceName(int job, int instance) {
    return QStringLiteral("%1.%2").arg(job).arg(instance);
}

}  // namespace

namespace util {

bool scanJobLogSizes(const std::shared_ptr<type::VornJob>& job, LogType type, bool& changed,
                     QMap<int, qint64>& sizes) {
    if (!job || job->subJobs.isEmpty()) {
        return true;  // nothing to ask about
    }
    VnCommand command;
    command.filters().push(new VnFilter(VnString("len"), VnString("0")));
    addInstances(*job, command);
    VnLogList logs;
    if (!fetchLogs(type, command, logs)) {
        return false;
    }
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
        } else if (size != known.value()) {
            // Smaller too: an instance that started over, a log the farm
            // cut to its newest part or took away. Only a larger one was
            // fetched, and the text held before stayed on show for good.
            changed = true;
        }
    }
    return true;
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
    const auto text = texts_.constFind(instance);
    if (text == texts_.cend() || text.value().isEmpty()) {
        lines_.remove(instance);
        return empty;
    }
    QStringList& lines = lines_[instance];
    if (restored_.contains(instance)) {
        lines = text.value().split(QLatin1Char('\n'));
    } else {
        // As fetched: the header's three lines, and the log.
        int end = -1;
        for (int k = 0; k < 3 && (k == 0 || end >= 0); ++k) {
            end = int(text.value().indexOf(QLatin1Char('\n'), end + 1));
        }
        lines = end < 0 ? QStringList{text.value()}
                        : QStringList{text.value().left(end), text.value().mid(end + 1)};
    }
    return lines;
}

QString LogCacheable::instanceText(int instance) {
    update();
    return texts_.value(instance);
}

QStringList LogCacheable::logText(const QString& workName, int instance) {
    bool held = false;
    const QString text = workText(workName, instance, &held);
    return held ? text.split(QLatin1Char('\n')) : QStringList();
}

QString LogCacheable::workText(const QString& workName, int instance, bool* held) {
    if (held) {
        *held = false;
    }
    update();
    const auto work = workOffsets_.find(workName);
    if (work == workOffsets_.end()) {
        qDebug().noquote() << QStringLiteral("%1:%2").arg(QStringLiteral(__FILE__)).arg(__LINE__)
                           << "no logs found for" << workName << "- returning empty log list";
        return QString();
    }
    if (!history_.workRanOnInstanceHistory().contains(workName)) {
        qDebug().noquote() << QStringLiteral("%1:%2").arg(QStringLiteral(__FILE__)).arg(__LINE__)
                           << "work not found in workRanOnInstanceHistory";
        return QString();
    }
    const LogOffset slice = work.value()[instance];
    const auto text = texts_.constFind(instance);
    if (text == texts_.cend()) {
        return QString();
    }
    if (held) {
        *held = true;
    }
    return text.value().mid(slice.position, slice.length);
}

QString LogCacheable::notice(int instance) const {
    for (const QMap<int, QString>* told : {&failures_, &notices_}) {
        const auto it = told->constFind(instance);
        if (it != told->cend()) {
            return it.value();
        }
    }
    const auto text = texts_.constFind(instance);
    return text == texts_.cend() || text.value().isEmpty() ? noLogYet() : QString();
}

qint64 LogCacheable::shownLogBytes() {
    return std::min<qint64>(qint64(64) << 20, replyBudget());
}

QString LogCacheable::decodeLog(const char* bytes, int length) {
    // A zero byte (a crashed writer's padding, binary output) ended the
    // text: everything after it, the error at the log's end included, was
    // never shown. It stands as U+FFFD instead, which also keeps the text
    // whole where it is written to its file.
    const auto withoutZeros = [](QString text) {
        return text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    };
    const int used = std::max(length, 0);
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    const auto asUtf8 = [](const char* from, int n, QString& text) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        text = utf8->toUnicode(from, n, &state);
        return state.invalidChars == 0 && state.remainingChars == 0;
    };
    QString text;
    if (asUtf8(bytes, used, text)) {
        return withoutZeros(text);
    }
    // Mixed: each line as what it is, so that one stray byte does not turn
    // a whole UTF-8 log into Latin-1.
    text.clear();
    text.reserve(used);
    int from = 0;
    while (from <= used) {
        const void* newline = std::memchr(bytes + from, '\n', static_cast<size_t>(used - from));
        const int end =
            newline ? static_cast<int>(static_cast<const char*>(newline) - bytes) : used;
        QString line;
        if (!asUtf8(bytes + from, end - from, line)) {
            line = QString::fromLatin1(bytes + from, end - from);
        }
        text += line;
        if (!newline) {
            break;
        }
        text += QLatin1Char('\n');
        from = end + 1;
    }
    return withoutZeros(text);
}

int LogCacheable::buildVnCommandForAllSubids_(VnCommand& command) {
    scanned_ = util::scanJobLogSizes(job_, type_, dirty_, sizes_);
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

void LogCacheable::takeLogs(VnLogList& logs, bool hasWork, const QMap<int, qint64>& cutAt) {
    const QString rule(40, QLatin1Char('-'));
    for (int i = 0; i < logs.length(); ++i) {
        const VnLog* log = logs.get(i);
        if (!log) {
            continue;
        }
        const int instance = log->subid();
        sizes_.insert(instance, log->fullsize());
        texts_.insert(instance, QString());
        restored_.remove(instance);
        notices_.remove(instance);
        failures_.remove(instance);
        if (log->fullsize() == 0) {
            // A log taken away: the text kept from before would come back
            // from its file at the next update.
            if (files_.remove(instance) > 0) {
                QFile::remove(instanceFilePath(instance));
            }
            continue;
        }
        const QString header =
            QStringList{rule,
                        QStringLiteral("  Job Instance: %2").arg(instanceName(job_->id, instance)),
                        rule}
                .join(QLatin1Char('\n'));
        const VnString& bytes = log->data();
        const char* from = bytes.value();
        int length = bytes.length();
        if (cutAt.contains(instance) && cutAt.value(instance) > 0) {
            // The window starts inside a line (and maybe inside a
            // character): the text starts at the next whole line.
            const void* newline = std::memchr(from, '\n', static_cast<size_t>(length));
            if (newline) {
                const int skipped = static_cast<int>(static_cast<const char*>(newline) - from) + 1;
                from += skipped;
                length -= skipped;
            }
            const QString shown = sizeText(shownLogBytes());
            notices_.insert(instance,
                            QStringLiteral("log larger than %1: showing the last %1").arg(shown));
            VN_LOG_WARNING(
                QStringLiteral("The %1 log of job instance %2 has %3, more than one "
                               "reply brings: showing its last %4")
                    .arg(type_ == Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout"),
                         instanceName(job_->id, instance), sizeText(log->fullsize()), shown));
        }
        // One text for the cache and the file's memory copy, not three, and
        // of its own size: appended to the header it was given room to
        // grow, up to twice the log.
        const QString data = decodeLog(from, length);
        QString text;
        text.reserve(header.size() + 1 + data.size());
        text += header;
        text += QLatin1Char('\n');
        text += data;
        texts_.insert(instance, text);
        files_.insert(instance, TextFileCacheable(instanceFilePath(instance), text));
        if (hasWork) {
            findWorkSlices(instance, text);
        }
    }
}

QList<int> LogCacheable::fetchAll(VnCommand& command, bool hasWork) {
    const qint64 shown = shownLogBytes();
    qint64 total = 0;
    bool large = false;
    for (const type::VornSubJob& instance : job_->subJobs) {
        const qint64 size = sizes_.value(instance.id);
        total += size;
        large = large || size > shown;
    }
    if (!large && total <= replyBudget()) {
        VnLogList logs;
        if (!fetchLogs(type_, command, logs)) {
            return allInstances();
        }
        takeLogs(logs, hasWork, {});
        return {};
    }
    // One reply per instance, a large log cut to its last part.
    QList<int> failed;
    for (const type::VornSubJob& instance : job_->subJobs) {
        const qint64 size = sizes_.value(instance.id);
        // Positions travel as 32-bit numbers.
        const qint64 start = size > shown ? std::min<qint64>(size - shown, INT_MAX) : 0;
        VnCommand one;
        one.filters().push(new VnFilter(VnString("pos"), VnString(int(start))));
        one.filters().push(
            new VnFilter(VnString("len"), size > shown ? VnString(int(shown)) : VnString("-1")));
        one.jobids().push(new VnJobId(job_->id, instance.id));
        VnLogList logs;
        if (!fetchLogs(type_, one, logs)) {
            failed << instance.id;
            continue;
        }
        QMap<int, qint64> cutAt;
        cutAt.insert(instance.id, start);
        takeLogs(logs, hasWork, cutAt);
    }
    return failed;
}

QList<int> LogCacheable::allInstances() const {
    QList<int> ids;
    for (const type::VornSubJob& instance : job_->subJobs) {
        ids << instance.id;
    }
    return ids;
}

void LogCacheable::noteFailure(const QList<int>& instances, const QString& why) {
    VN_LOG_WARNING(QStringLiteral("Could not fetch the %1 log of job %2: %3")
                       .arg(type_ == Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout"))
                       .arg(job_->id)
                       .arg(why));
    for (const int instance : instances) {
        const bool held = !texts_.value(instance).isEmpty() || files_.contains(instance);
        failures_.insert(instance,
                         held ? QStringLiteral("could not fetch the log (%1): showing it as "
                                               "fetched before")
                                    .arg(why)
                              : QStringLiteral("could not fetch the log: %1").arg(why));
    }
}

void LogCacheable::update_() {
    VnCommand command;
    const int asked = buildVnCommandForAllSubids_(command);
    if (scanned_) {
        failures_.clear();
    } else if (asked == 0) {
        // Nothing fetched: what is held is shown, and that the farm did
        // not say whether it is still the whole log.
        noteFailure(allInstances(), clientFailure());
    }
    if (asked != 0) {
        const bool hasWork = job_->todo > 0;
        if (hasWork) {
            resetWorkOffsets();
        }
        const QList<int> failed = fetchAll(command, hasWork);
        if (!failed.isEmpty()) {
            noteFailure(failed, clientFailure());
        }
        dirty_ = false;
        return;
    }
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        // Kept whole: split here, a log of millions of lines stayed in the
        // cache as millions of strings.
        texts_.insert(it.key(), it.value().text());
        restored_.insert(it.key());
    }
}

void LogCacheable::free_() {
    lines_.clear();
    texts_.clear();
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        it.value().free();
    }
}

}  // namespace pack
}  // namespace cache
