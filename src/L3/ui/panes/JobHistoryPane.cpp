#include "ui/panes/JobHistoryPane.h"

#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "config/InternalConfigManager.h"
#include "exception/Assert.h"
#include "logging/GuardedTask.h"
#include "model/VnJobId.h"
#include "ui/panes/PaneVisibility.h"
#include "ui/widget/viewers/FixedWidthText.h"

namespace ui {
namespace panes {

namespace {

// The window's source, where the history check is placed.
const QString kSource = QStringLiteral("src/L3/ui/vornUIMainWindow");

struct HistoryResult {
    int jobId = -1;
    model::JobHistory history{VnHistoryList()};
    QString text;
};

}  // namespace

JobHistoryPane::JobHistoryPane(widget::FixedWidthText* text, QObject* parent)
    : QObject(parent), text_(text) {}

JobHistoryPane::~JobHistoryPane() = default;

model::JobHistory JobHistoryPane::historyCopy(int* jobId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobId != nullptr) {
        *jobId = historyJobId_;
    }
    return history_;
}

model::JobHistory JobHistoryPane::historyFor(int jobId) const {
    int owner = -1;
    model::JobHistory history = historyCopy(&owner);
    return owner == jobId ? history : model::JobHistory(VnHistoryList());
}

void JobHistoryPane::fill(const std::shared_ptr<type::VornJob>& job) {
    if (!job) {
        if (text_) {
            text_->clear();
        }
        return;
    }
    fill(job->id);
    if (text_) {
        text_->setFont(config::InternalConfigManager::fixedFont());
    }
}

void JobHistoryPane::fill(int jobId) {
    if (!text_) {
        return;
    }
    if (jobId == -1) {
        text_->clear();
        return;
    }
    text_->setFont(config::InternalConfigManager::fixedFont());
    logging::runGuardedTask(
        this, QStringLiteral("history"),
        [jobId] {
            VnCommand command;
            command.jobids().push(new VnJobId(jobId));
            VnHistoryList list;
            // A farm that gives no history fails the check: on record at
            // FATAL, and the task ends there.
            exception::zavAssert(vnhist(command, list), kSource, __LINE__,
                                 QStringLiteral("Invalid history for job %1").arg(jobId));
            HistoryResult result;
            result.jobId = jobId;
            result.history = model::JobHistory(list);
            result.text = result.history.jobHistory().join(QLatin1Char('\n'));
            return result;
        },
        [this](HistoryResult result) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                history_ = result.history;
                historyJobId_ = result.jobId;
            }
            if (text_) {
                text_->setText(result.text);
            }
            emit historyShown(result.text);
        },
        // The pane keeps what it showed; the reason is in the log.
        [](const QString&) {});
}

void JobHistoryPane::fillInstance(const std::shared_ptr<model::InstanceItem>& instance) {
    if (!text_) {
        return;
    }
    if (!instance) {
        text_->clear();
        return;
    }
    // Read from a copy: an instance without entries warns the user in a
    // message box, which must not run while the history is locked. The
    // history of another job (the instance's own is still on its way) has
    // nothing of this instance.
    int owner = -1;
    const model::JobHistory history = historyCopy(&owner);
    QString text;
    if (owner == instance->jobId()) {
        if (history.hasInstanceHistory(instance->id())) {
            text = history.instanceHistory(instance->id()).join(QLatin1Char('\n'));
        } else {
            // Said in the pane, where the user finds it when the pane shows;
            // the box only over a pane that is on screen (a reset or a
            // selection while the history tab is hidden stays quiet).
            text = model::JobHistory::missingLogText();
            if (shownOnScreen(text_)) {
                history.instanceHistory(instance->id());
            }
        }
    }
    text_->setText(text);
    text_->setFont(config::InternalConfigManager::fixedFont());
}

}  // namespace panes
}  // namespace ui
