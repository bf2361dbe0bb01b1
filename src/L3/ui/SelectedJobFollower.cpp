/*
 * Turns row updates of the shown job into spaced-out refreshes of the panes. rowsApplied() keeps
 * the row's record in newest_ and schedule() starts the single-shot timer. When it fires, run()
 * takes the record, has its collections read if it carries none, and showRecord() hands it over
 * and schedules whatever came in meanwhile. newest_ holds one record, so a later one replaces an
 * earlier one still waiting.
 */
#include "ui/SelectedJobFollower.h"

#include <algorithm>
#include <atomic>

#include "logging/GuardedTask.h"
#include "ui/util/JobPanes.h"

namespace ui {

namespace {

const QString kReadTag = QStringLiteral("selected job follow-up");

struct Timing {
    std::atomic<int> delayMs{300};
    std::atomic<int> minIntervalMs{2000};
};
Timing& timing() {
    static Timing t;
    return t;
}

}  // namespace

void SelectedJobFollower::setTiming(int delayMs, int minIntervalMs) {
    timing().delayMs = std::max(0, delayMs);
    timing().minIntervalMs = std::max(0, minIntervalMs);
}

bool SelectedJobFollower::carriesCollections(const type::VornJob& job) {
    return !job.agenda.isEmpty() || !job.subJobs.isEmpty();
}

SelectedJobFollower::SelectedJobFollower(QObject* parent, Shown shown, Show show, RowOf rowOf)
    : QObject(parent),
      shown_(std::move(shown)),
      show_(std::move(show)),
      rowOf_(std::move(rowOf)),
      reRead_([](int id) { return util::fetchCurrentJob(id); }),
      delayMs_(timing().delayMs),
      minIntervalMs_(timing().minIntervalMs) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SelectedJobFollower::run);
}

void SelectedJobFollower::rowsApplied(const QVector<QVariant>& ids) {
    const std::shared_ptr<type::VornJob> shown = shown_ ? shown_() : nullptr;
    if (!shown || !rowOf_) {
        return;
    }
    const QVariant id(shown->id);
    if (!ids.contains(id)) {
        return;
    }
    const type::VornItemData* row = rowOf_(id);
    if (row == nullptr) {
        return;
    }
    auto job = std::dynamic_pointer_cast<type::VornJob>(row->element);
    // A row that still holds the very object on show brings nothing new, so only a different
    // record with the same id goes on.
    if (!job || job == shown || job->id != shown->id) {
        return;
    }
    newest_ = job;
    schedule();
}

void SelectedJobFollower::schedule() {
    // A showing or a read under way takes the newest record when it ends.
    if (timer_.isActive() || reading_ || !newest_) {
        return;
    }
    // With delayMs_ 300 and minIntervalMs_ 2000, a showing 500 ms ago gives max(300, 1500), a wait
    // of 1500 ms; one 1900 ms ago gives max(300, 100), so 300 ms. Before the first showing only
    // the delay counts.
    int wait = delayMs_;
    if (sinceShown_.isValid()) {
        wait = std::max<qint64>(wait, minIntervalMs_ - sinceShown_.elapsed());
    }
    timer_.start(std::max(0, wait));
}

void SelectedJobFollower::run() {
    std::shared_ptr<type::VornJob> job = std::move(newest_);
    newest_.reset();
    const std::shared_ptr<type::VornJob> shown = shown_ ? shown_() : nullptr;
    if (!job || !shown || shown->id != job->id) {
        return;
    }
    if (carriesCollections(*job)) {
        showRecord(job);
        return;
    }
    // The list's own fields only: the work items and instances are read
    // again, off the GUI thread.
    reading_ = true;
    const int id = job->id;
    // Copied for the task, so that the pool thread does not reach into this object's member.
    const ReRead read = reRead_;
    logging::runGuardedTask(
        this, kReadTag, [read, id] { return read ? read(id) : nullptr; },
        [this, job](std::shared_ptr<type::VornJob> fetched) {
            // Cleared before showRecord(), whose schedule() would otherwise return at once and
            // leave a record that came in during the read waiting.
            reading_ = false;
            keepCollections(fetched, job);
            showRecord(job);
        },
        [this, job](const QString&) {
            reading_ = false;
            keepCollections(nullptr, job);
            showRecord(job);
        });
}

void SelectedJobFollower::keepCollections(const std::shared_ptr<type::VornJob>& fetched,
                                          const std::shared_ptr<type::VornJob>& job) const {
    // An answer with another id counts as no answer, and the shown record's collections are used
    // instead.
    if (fetched && fetched->id == job->id) {
        util::copyJobCollections(fetched, *job);
        return;
    }
    // No answer: the record shown so far keeps what it had.
    const std::shared_ptr<type::VornJob> shown = shown_ ? shown_() : nullptr;
    if (shown && shown->id == job->id) {
        util::copyJobCollections(shown, *job);
    }
}

void SelectedJobFollower::showRecord(const std::shared_ptr<type::VornJob>& job) {
    sinceShown_.restart();
    const std::shared_ptr<type::VornJob> shown = shown_ ? shown_() : nullptr;
    // Another job was chosen meanwhile: its own selection filled the panes.
    if (shown && shown->id == job->id) {
        show_(job);
        emit followed(job->id);
    }
    schedule();
}

}  // namespace ui
