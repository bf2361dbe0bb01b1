// The selected job's history (Job History tab) and its standard output and
// standard error logs (the Stdout Log and Stderr Log docks), all read from
// the farm on the pool and delivered only while still wanted: every request
// is tagged with its pane, so a result for a job, frame or instance the user
// has moved past is dropped.
#include <QDockWidget>
#include <stdexcept>

#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "cache/CacheManager.h"
#include "config/ConfigManager.h"
#include "config/Constants.h"
#include "config/InternalConfigManager.h"
#include "config/SettingsCatalogue.h"
#include "logging/GuardedTask.h"
#include "logging/LogManager.h"
#include "model/VnJobId.h"
#include "ui/VornUIMainWindow.h"
#include "ui/widget/BookmarkText.h"
#include "ui/widget/FixedWidthText.h"
#include "ui_VornUIMainWindow.h"

namespace ui {

namespace {

QString logTag(cache::pack::LogType type) {
    return type == cache::pack::Stderr ? QStringLiteral("stderrLog") : QStringLiteral("stdoutLog");
}

// The cache hands an instance's text as it was fetched (a header block and
// the log data) or line by line; the pane numbers and scans lines.
QStringList asLines(QStringList lines) {
    for (const QString& entry : lines) {
        if (entry.contains(QLatin1Char('\n'))) {
            return lines.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        }
    }
    return lines;
}

struct HistoryResult {
    int jobId = -1;
    model::JobHistory history{VnHistoryList()};
    QString text;
};

}  // namespace

model::JobHistory VornUIMainWindow::jobHistoryCopy(int* jobId) const {
    std::lock_guard<std::mutex> lock(historyMutex_);
    if (jobId != nullptr) {
        *jobId = jobHistoryId_;
    }
    return jobHistory_;
}

model::JobHistory VornUIMainWindow::historyFor(int jobId) const {
    int owner = -1;
    model::JobHistory history = jobHistoryCopy(&owner);
    return owner == jobId ? history : model::JobHistory(VnHistoryList());
}

void VornUIMainWindow::fillJobHistory(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        ui_->jobHistoryText->clear();
        return;
    }
    fillJobHistory(job->id);
    ui_->jobHistoryText->setFont(config::InternalConfigManager::fixedFont());
}

void VornUIMainWindow::fillJobHistory(int jobId) {
    if (jobId == -1) {
        ui_->jobHistoryText->clear();
        return;
    }
    ui_->jobHistoryText->setFont(config::InternalConfigManager::fixedFont());
    logging::runGuardedTask(
        this, QStringLiteral("history"),
        [jobId] {
            VnCommand command;
            command.jobids().push(new VnJobId(jobId));
            VnHistoryList list;
            if (!vnhist(command, list)) {
                throw std::runtime_error(
                    QStringLiteral("Invalid history for job %1").arg(jobId).toStdString());
            }
            HistoryResult result;
            result.jobId = jobId;
            result.history = model::JobHistory(list);
            result.text = result.history.jobHistory().join(QLatin1Char('\n'));
            return result;
        },
        [this](HistoryResult result) {
            {
                std::lock_guard<std::mutex> lock(historyMutex_);
                jobHistory_ = result.history;
                jobHistoryId_ = result.jobId;
            }
            ui_->jobHistoryText->setText(result.text);
            emit vnhistFinished(result.text);
        },
        // The pane keeps what it showed; the reason is in the log.
        [](const QString&) {});
}

void VornUIMainWindow::fillInstanceHistory(const std::shared_ptr<model::InstanceItem>& instance) {
    if (!instance) {
        ui_->jobHistoryText->clear();
        return;
    }
    // Read from a copy: an instance without entries warns the user in a
    // message box, which must not run while the history is locked. The
    // history of another job (the instance's own is still on its way) has
    // nothing of this instance.
    int owner = -1;
    const model::JobHistory history = jobHistoryCopy(&owner);
    QString text;
    if (owner == instance->jobId()) {
        if (history.hasInstanceHistory(instance->id())) {
            text = history.instanceHistory(instance->id()).join(QLatin1Char('\n'));
        } else {
            // Said in the pane, where the user finds it when the pane shows;
            // the box only over a pane that is on screen (a reset or a
            // selection while the history tab is hidden stays quiet).
            text = model::JobHistory::missingLogText();
            if (shownOnScreen(ui_->jobHistoryText)) {
                history.instanceHistory(instance->id());
            }
        }
    }
    ui_->jobHistoryText->setText(text);
    ui_->jobHistoryText->setFont(config::InternalConfigManager::fixedFont());
}

std::shared_ptr<cache::pack::LogCacheable> VornUIMainWindow::jobLogCache(
    const std::shared_ptr<type::VornJob>& job, const model::JobHistory& history,
    cache::pack::LogType type) {
    const QString category = cache::pack::LogCacheable::logCacheName();
    const QString name = QStringLiteral("%1-%2").arg(job->id).arg(
        type == cache::pack::Stderr ? QStringLiteral("stderr") : QStringLiteral("stdout"));
    std::shared_ptr<cache::pack::LogCacheable> entry;
    if (cache::CacheManager::contains(category, name)) {
        entry = cache::CacheManager::cacheAs<cache::pack::LogCacheable>(category, name);
        entry->updateJob(job);
    } else {
        entry = std::make_shared<cache::pack::LogCacheable>(job, history, type);
        cache::CacheManager::addCache(category, name, entry);
    }
    entry->updateJobHistory(history);
    return entry;
}

void VornUIMainWindow::updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::FrameItem>& frame) {
    updateText(job, frame, cache::pack::Stdout, ui_->stdoutBookmarkText);
}

void VornUIMainWindow::updateStderrText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::FrameItem>& frame) {
    updateText(job, frame, cache::pack::Stderr, ui_->stderrBookmarkText);
}

void VornUIMainWindow::updateStdoutText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::InstanceItem>& instance) {
    updateText(job, instance, cache::pack::Stdout, ui_->stdoutBookmarkText);
}

void VornUIMainWindow::updateStderrText(const std::shared_ptr<type::VornJob>& job,
                                        const std::shared_ptr<model::InstanceItem>& instance) {
    updateText(job, instance, cache::pack::Stderr, ui_->stderrBookmarkText);
}

bool VornUIMainWindow::deferLogRequest(const std::shared_ptr<type::VornJob>& job,
                                       const std::shared_ptr<model::FrameItem>& frame,
                                       const std::shared_ptr<model::InstanceItem>& instance,
                                       cache::pack::LogType type, widget::BookmarkText* pane) {
    if (replayingLogRequest_ || shownOnScreen(pane)) {
        return false;
    }
    const bool err = type == cache::pack::Stderr;
    (err ? pendingStderrJob : pendingStdoutJob) = job;
    (err ? pendingStderrFrame_ : pendingStdoutFrame_) = frame;
    (err ? pendingStderrInstance_ : pendingStdoutInstance_) = instance;
    return true;
}

void VornUIMainWindow::replayLogRequest(cache::pack::LogType type) {
    const bool err = type == cache::pack::Stderr;
    // Taken out first: the members are what the request may set again.
    const auto job = err ? pendingStderrJob : pendingStdoutJob;
    const auto frame = err ? pendingStderrFrame_ : pendingStdoutFrame_;
    const auto instance = err ? pendingStderrInstance_ : pendingStdoutInstance_;
    if (!job) {
        return;
    }
    (err ? pendingStderrFrame_ : pendingStdoutFrame_).reset();
    (err ? pendingStderrInstance_ : pendingStdoutInstance_).reset();
    widget::BookmarkText* pane = err ? ui_->stderrBookmarkText : ui_->stdoutBookmarkText;
    // The dock has just been shown; its contents may not be laid out yet.
    replayingLogRequest_ = true;
    if (frame) {
        (err ? pendingStderrJob : pendingStdoutJob).reset();
        updateText(job, frame, type, pane);
    } else {
        updateText(job, instance, type, pane);  // its delivery clears the pending job
    }
    replayingLogRequest_ = false;
}

void VornUIMainWindow::updateText(const std::shared_ptr<type::VornJob>& job,
                                  const std::shared_ptr<model::InstanceItem>& instance,
                                  const cache::pack::LogType& type, widget::BookmarkText* pane) {
    if (!job || pane == nullptr) {
        return;
    }
    if (deferLogRequest(job, nullptr, instance, type, pane)) {
        return;
    }
    // The cache reads its own copy of the record: the GUI thread may re-read
    // the job into the shared one meanwhile.
    const auto snapshot = std::make_shared<type::VornJob>(*job);
    const model::JobHistory history = historyFor(job->id);
    const int instanceId = instance ? instance->id() : 0;
    const cache::pack::LogType logType = type;
    logging::runGuardedTask(
        this, logTag(type),
        [snapshot, history, instanceId, logType] {
            std::lock_guard<std::mutex> lock(logCacheMutex_);
            return asLines(jobLogCache(snapshot, history, logType)->logText(instanceId));
        },
        [this, job, instance, logType, pane](QStringList lines) {
            pane->setText(lines);
            updateLogTextOrigin(job, instance);
            if (logType == cache::pack::Stderr) {
                pendingStderrJob.reset();
                emit stderrLogCacheFinished(lines);
            } else {
                pendingStdoutJob.reset();
                emit stdoutLogCacheFinished(lines);
            }
        },
        // The pane keeps what it showed; the reason is in the log.
        [](const QString&) {});
}

void VornUIMainWindow::updateText(const std::shared_ptr<type::VornJob>& job,
                                  const std::shared_ptr<model::FrameItem>& frame,
                                  const cache::pack::LogType& type, widget::BookmarkText* pane) {
    if (!job || !frame || pane == nullptr) {
        return;
    }
    if (deferLogRequest(job, frame, nullptr, type, pane)) {
        return;
    }
    const auto snapshot = std::make_shared<type::VornJob>(*job);
    const model::JobHistory history = historyFor(job->id);
    const QString workName = frame->name();
    const cache::pack::LogType logType = type;
    logging::runGuardedTask(
        this, logTag(type),
        [snapshot, history, workName, logType] {
            // The last instance that ran the work item; none: an empty log.
            const int instanceId = history.workRanOnInstanceHistory(workName).last();
            if (instanceId < 0) {
                return QStringList();
            }
            std::lock_guard<std::mutex> lock(logCacheMutex_);
            return asLines(jobLogCache(snapshot, history, logType)->logText(workName, instanceId));
        },
        [this, job, frame, pane](QStringList lines) {
            pane->setText(lines);
            updateLogTextOrigin(job, frame);
        },
        [](const QString&) {});
}

void VornUIMainWindow::updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                                           const std::shared_ptr<model::FrameItem>& frame) {
    logOriginJob = job;
    logOriginInstance.reset();
    logOriginFrame = frame;
}

void VornUIMainWindow::updateLogTextOrigin(const std::shared_ptr<type::VornJob>& job,
                                           const std::shared_ptr<model::InstanceItem>& instance) {
    logOriginJob = job;
    logOriginInstance = instance;
    logOriginFrame.reset();
}

void VornUIMainWindow::refreshStdout() {
    // A request that waits for the pane to be shown reads fresh logs then.
    if (!logOriginJob || pendingStdoutJob) {
        return;
    }
    if (logOriginFrame) {
        updateStdoutText(logOriginJob, logOriginFrame);
    } else {
        updateStdoutText(logOriginJob, logOriginInstance);
    }
}

void VornUIMainWindow::refreshStderr() {
    if (!logOriginJob || pendingStderrJob) {
        return;
    }
    if (logOriginFrame) {
        updateStderrText(logOriginJob, logOriginFrame);
    } else {
        updateStderrText(logOriginJob, logOriginInstance);
    }
}

void VornUIMainWindow::updateOutputRegex() {
    const auto list = [](const type::ConfigDetail& detail) {
        return config::ConfigManager::contains(detail)
                   ? config::ConfigManager::config(detail)->value().toStringList()
                   : detail.defaultValue.toStringList();
    };
    const QStringList bookmarks = list(config::constants::configUIOutputRegexes);
    const QStringList ignored = list(config::constants::configUIOutputRegexesIgnore);
    for (widget::BookmarkText* pane : {ui_->stdoutBookmarkText, ui_->stderrBookmarkText}) {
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

}  // namespace ui
