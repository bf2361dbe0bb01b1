#include "ui/panes/LogPanes.h"

#include <QMetaMethod>
#include <mutex>
#include <utility>

#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/SettingsCatalogue.h"
#include "logging/GuardedTask.h"
#include "model/JobHistory.h"
#include "model/VnJobId.h"
#include "ui/panes/JobHistoryPane.h"
#include "ui/panes/PaneVisibility.h"
#include "ui/util/JobLogCache.h"
#include "ui/widget/viewers/BookmarkText.h"

namespace ui {
namespace panes {

namespace {

QString logTag(cache::pack::LogType type) {
    return type == cache::pack::Stderr ? QStringLiteral("stderrLog") : QStringLiteral("stdoutLog");
}

/// Serialises the reads of the log-cache entries (pool threads only): the
/// entries are the process's, shared by every window's panes.
std::mutex& logCacheMutex() {
    static std::mutex mutex;
    return mutex;
}

/// What a pane shows: the log's text and, above it, why it is missing or
/// only a part of the log.
struct ShownLog {
    QString text;
    QString notice;
    /// The lines shown (the notice above the text), found on the pool
    /// against what the pane held when asked, and the first that changed.
    widget::LogLines lines;
    int firstChanged = -1;
};

/// The shown lines worked out against `before` (pool threads): a log of
/// tens of megabytes compared and split on the GUI thread held it for tens
/// of milliseconds at every refresh.
ShownLog withLines(ShownLog shown, const widget::LogLines& before);

/// The text with the notice as its first line. The log's text itself is
/// the cache's, shared: a copy of every line of it (the cache's lines, then
/// the pane's) took many times the log's size.
QString withNotice(const ShownLog& shown) {
    if (shown.notice.isEmpty()) {
        return shown.text;
    }
    const QString notice = QStringLiteral("[%1]").arg(shown.notice);
    return shown.text.isEmpty() ? notice : notice + QLatin1Char('\n') + shown.text;
}

ShownLog withLines(ShownLog shown, const widget::LogLines& before) {
    shown.lines = widget::LogLines::grown(before, withNotice(shown), shown.firstChanged);
    return shown;
}

/// The lines of an instance's text as they are told (none for no text).
QStringList linesOf(const QString& text) {
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

/// The job's history as the farm holds it now; an empty one when the farm
/// gives none. Pool threads only: it asks the farm.
model::JobHistory farmHistory(int jobId) {
    VnCommand command;
    command.jobids().push(new VnJobId(jobId));
    VnHistoryList list;
    if (!vnhist(command, list)) {
        return model::JobHistory(VnHistoryList());
    }
    return model::JobHistory(list);
}

}  // namespace

LogPanes::LogPanes(const Widgets& widgets, const JobHistoryPane* history, QObject* parent)
    : QObject(parent), history_(history) {
    stdoutStream_.pane = widgets.stdoutText;
    stderrStream_.pane = widgets.stderrText;
}

LogPanes::~LogPanes() = default;

widget::BookmarkText* LogPanes::pane(cache::pack::LogType type) const {
    return stream(type).pane;
}

bool LogPanes::deferRequest(const std::shared_ptr<type::VornJob>& job,
                            const std::shared_ptr<model::FrameItem>& frame,
                            const std::shared_ptr<model::InstanceItem>& instance,
                            cache::pack::LogType type, const widget::BookmarkText* pane) {
    if (replaying_ || shownOnScreen(pane)) {
        return false;
    }
    Stream& waiting = stream(type);
    waiting.pendingJob = job;
    waiting.pendingFrame = frame;
    waiting.pendingInstance = instance;
    return true;
}

void LogPanes::paneShown(cache::pack::LogType type) {
    Stream& waiting = stream(type);
    // Taken out first: the members are what the request may set again.
    const auto job = waiting.pendingJob;
    const auto frame = waiting.pendingFrame;
    const auto instance = waiting.pendingInstance;
    if (!job) {
        return;
    }
    waiting.pendingFrame.reset();
    waiting.pendingInstance.reset();
    // The dock has just been shown; its contents may not be laid out yet.
    replaying_ = true;
    if (frame) {
        waiting.pendingJob.reset();
        updateText(job, frame, type, waiting.pane);
    } else {
        updateText(job, instance, type, waiting.pane);  // its delivery clears the pending job
    }
    replaying_ = false;
}

void LogPanes::updateText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::InstanceItem>& instance,
                          cache::pack::LogType type, widget::BookmarkText* pane) {
    if (!job || pane == nullptr) {
        return;
    }
    stream(type).toEnd = false;  // asked again for this request
    if (deferRequest(job, nullptr, instance, type, pane)) {
        return;
    }
    // The cache reads its own copy of the record: the GUI thread may re-read
    // the job into the shared one meanwhile.
    const auto snapshot = std::make_shared<type::VornJob>(*job);
    const model::JobHistory history =
        history_ ? history_->historyFor(job->id) : model::JobHistory(VnHistoryList());
    const int instanceId = instance ? instance->id() : 0;
    QPointer<widget::BookmarkText> target(pane);
    const widget::LogLines before = pane->lines();
    logging::runGuardedTask(
        this, logTag(type),
        [snapshot, history, instanceId, type, before] {
            std::unique_lock<std::mutex> lock(logCacheMutex());
            const auto cache = util::getJobLogCache(snapshot, history, type);
            ShownLog shown{cache->instanceText(instanceId), cache->notice(instanceId)};
            lock.unlock();
            return withLines(std::move(shown), before);
        },
        [this, job, instance, type, target, before](const ShownLog& shown) {
            deliver(type, target, shown.lines, shown.firstChanged, before);
            setOrigin(job, instance);
            stream(type).pendingJob.reset();
            // Split into lines only for someone who listens: a log of
            // millions of lines is millions of strings.
            if (linesWanted(type)) {
                if (type == cache::pack::Stderr) {
                    emit stderrLinesRead(linesOf(shown.text));
                } else {
                    emit stdoutLinesRead(linesOf(shown.text));
                }
            }
        },
        // The pane keeps what it showed; the reason is in the log.
        [](const QString&) {});
}

void LogPanes::updateText(const std::shared_ptr<type::VornJob>& job,
                          const std::shared_ptr<model::FrameItem>& frame, cache::pack::LogType type,
                          widget::BookmarkText* pane) {
    if (!job || !frame || pane == nullptr) {
        return;
    }
    stream(type).toEnd = false;
    if (deferRequest(job, frame, nullptr, type, pane)) {
        return;
    }
    const auto snapshot = std::make_shared<type::VornJob>(*job);
    const model::JobHistory history =
        history_ ? history_->historyFor(job->id) : model::JobHistory(VnHistoryList());
    const QString workName = frame->name();
    QPointer<widget::BookmarkText> target(pane);
    const widget::LogLines before = pane->lines();
    logging::runGuardedTask(
        this, logTag(type),
        [snapshot, history, workName, type, before] {
            // The last instance that ran the work item; none: no log yet.
            model::JobHistory known = history;
            int instanceId = known.workRanOnInstanceHistory(workName).last();
            if (instanceId < 0) {
                // The history held was read as the job was chosen (or is
                // still on its way): a frame that started since is in the
                // farm's history only, and read with the one held, every
                // frame run after the choice said "no log yet" for good.
                known = farmHistory(snapshot->id);
                instanceId = known.workRanOnInstanceHistory(workName).last();
            }
            if (instanceId < 0) {
                return withLines(ShownLog{QString(), QStringLiteral("no log yet")}, before);
            }
            std::unique_lock<std::mutex> lock(logCacheMutex());
            const auto cache = util::getJobLogCache(snapshot, known, type);
            bool held = false;
            const QString text = cache->workText(workName, instanceId, &held);
            const QString notice = cache->notice(instanceId);
            lock.unlock();
            return withLines(
                ShownLog{text, notice.isEmpty() && !held ? QStringLiteral("no log yet") : notice},
                before);
        },
        [this, job, frame, type, target, before](const ShownLog& shown) {
            deliver(type, target, shown.lines, shown.firstChanged, before);
            setOrigin(job, frame);
        },
        [](const QString&) {});
}

void LogPanes::deliver(cache::pack::LogType type, widget::BookmarkText* pane,
                       const widget::LogLines& lines, int firstChanged,
                       const widget::LogLines& before) {
    if (pane == nullptr) {
        return;
    }
    pane->setLogLines(lines, firstChanged, before);
    // Moved to the end when the frame or instance was chosen, the pane was
    // still showing the log before: the new one then opened at its top,
    // away from where a failed render says why.
    if (std::exchange(stream(type).toEnd, false)) {
        pane->seekToBottom();
    }
}

bool LogPanes::linesWanted(cache::pack::LogType type) const {
    const bool connected = isSignalConnected(
        type == cache::pack::Stderr ? QMetaMethod::fromSignal(&LogPanes::stderrLinesRead)
                                    : QMetaMethod::fromSignal(&LogPanes::stdoutLinesRead));
    return connected && (!linesWanted_ || linesWanted_(type));
}

void LogPanes::setOrigin(const std::shared_ptr<type::VornJob>& job,
                         const std::shared_ptr<model::FrameItem>& frame) {
    originJob_ = job;
    originInstance_.reset();
    originFrame_ = frame;
}

void LogPanes::setOrigin(const std::shared_ptr<type::VornJob>& job,
                         const std::shared_ptr<model::InstanceItem>& instance) {
    originJob_ = job;
    originInstance_ = instance;
    originFrame_.reset();
}

void LogPanes::refresh(cache::pack::LogType type) {
    // A request that waits for the pane to be shown reads fresh logs then.
    if (!originJob_ || stream(type).pendingJob) {
        return;
    }
    if (originFrame_) {
        show(originJob_, originFrame_, type);
    } else {
        show(originJob_, originInstance_, type);
    }
}

void LogPanes::loadBookmarkExpressions() {
    const auto list = [](const type::ConfigDetail& detail) {
        return config::ConfigManager::contains(detail)
                   ? config::ConfigManager::config(detail)->value().toStringList()
                   : detail.defaultValue.toStringList();
    };
    const QStringList bookmarks = list(config::constants::configUIOutputRegexes);
    const QStringList ignored = list(config::constants::configUIOutputRegexesIgnore);
    for (widget::BookmarkText* pane : {stdoutStream_.pane.data(), stderrStream_.pane.data()}) {
        if (pane == nullptr) {
            continue;
        }
        pane->clearRegexes();
        for (const QString& pattern : bookmarks) {
            pane->addRegex(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp));
        }
        for (const QString& pattern : ignored) {
            pane->addIgnoreRegex(QRegExp(pattern, Qt::CaseInsensitive, QRegExp::RegExp));
        }
        pane->processRegexes();
    }
}

}  // namespace panes
}  // namespace ui
