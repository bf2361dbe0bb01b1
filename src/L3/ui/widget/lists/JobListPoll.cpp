#include "ui/widget/lists/JobListPoll.h"

#include <pthread.h>

#include <QDateTime>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <cstdlib>

#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnQuery.h"
#include "config/Constants.h"
#include "core/VnTime.h"
#include "farm/CachedFarmQueries.h"
#include "farm/ListRows.h"
#include "model/VnJobList.h"
#include "ui/widget/lists/CustomModelViewDock.h"

namespace ui {
namespace widget {

namespace {
// How often the list asks for jobs changed since its last look, and how far
// each look reaches back beyond it.
constexpr int lastUpdateCheckSeconds = config::constants::proxyClientLastUpdateCheckTimeInSeconds;
constexpr int lastUpdateCheckBufferSeconds =
    config::constants::proxyClientLastUpdateCheckBufferInSeconds;

struct Timing {
    std::atomic<int> periodMs{lastUpdateCheckSeconds * 1000};
    std::atomic<int> firstDelayMs{-1};
    std::atomic<int> bufferSeconds{lastUpdateCheckBufferSeconds};
};
std::atomic<int> failedLookCount{0};
Timing& timing() {
    static Timing t;
    return t;
}
}  // namespace

void JobListPoll::setTiming(int periodMs, int firstDelayMs, int bufferSeconds) {
    timing().periodMs = periodMs;
    timing().firstDelayMs = firstDelayMs;
    timing().bufferSeconds = bufferSeconds;
}

int JobListPoll::failedLooks() {
    return failedLookCount.load();
}

JobListPoll::JobListPoll(CustomModelViewDock* dock)
    : dock_(dock),
      periodMs_(timing().periodMs),
      firstDelayMs_(timing().firstDelayMs),
      bufferSeconds_(timing().bufferSeconds) {
    thread_.setMaxThreadCount(1);
    future_ = QtConcurrent::run(&thread_, [this] { run(); });
}

JobListPoll::~JobListPoll() {
    future_.waitForFinished();
}

int JobListPoll::farmNow() {
    VnTime now;
    now.setToNow();
    return now.value();
}

QMap<QVariant, int> JobListPoll::changedJobs(int lower, int upper, bool* ok) {
    QMap<QVariant, int> out;
    VnQuery query;
    query.filters().push(new VnFilter(VnString("lastupdate"), VnString(">="), VnString(lower)));
    query.filters().push(new VnFilter(VnString("lastupdate"), VnString("<"), VnString(upper)));
    query.fields().push(new VnField(VnString("id")));
    query.fields().push(new VnField(VnString("lastupdate")));
    VnJobList jobs;
    const bool answered =
        vngettimeout() > config::constants::supervisorTimeoutImmediate && vnjobinfo(query, jobs);
    if (ok != nullptr) {
        *ok = answered;
    }
    if (!answered) {
        return out;
    }
    for (int i = 0; i < jobs.length(); ++i) {
        const VnJob* job = jobs.get(i);
        if (job != nullptr) {
            out.insert(QVariant(job->id()), job->lastupdate().value());
        }
    }
    return out;
}

JobListPoll::Fetched JobListPoll::fetchJobs(const QList<QVariant>& ids) {
    Fetched out;
    if (ids.isEmpty()) {
        out.ok = true;
        return out;
    }
    auto* filter = new VnFilter(VnString("id"));
    for (const QVariant& id : ids) {
        filter->fields().push(new VnField(VnString(id.toInt())));
    }
    VnQuery query;
    query.filters().push(filter);
    QVector<std::shared_ptr<type::VornJob>> jobs;
    util::runFullVnjobinfo(query, jobs);
    // The ids were just reported changed: no answer at all is a failure.
    out.ok = !jobs.isEmpty();
    for (const auto& job : jobs) {
        if (job) {
            out.rows.insert(util::jobItemKey(*job), util::jobItemData(job));
        }
    }
    return out;
}

void JobListPoll::run() {
    // Named for profiles and for whoever counts its wake-ups.
    pthread_setname_np(pthread_self(), "list poll");
    int delay = firstDelayMs_;
    if (delay < 0) {
        std::srand(static_cast<unsigned>(QTime::currentTime().msec()));
        const int seconds = qMax(1, periodMs_ / 1000);
        delay = (std::rand() % seconds) * 1000;
    }
    dock_->lightSleep(delay);
    while (dock_->running()) {
        const int now = farmNow();
        const int upper = now - bufferSeconds_;
        const int lower = dock_->lastCheck();
        if (lower < upper) {
            bool ok = false;
            const QMap<QVariant, int> changed = changedJobs(lower, upper, &ok);
            if (ok) {
                // Windows overlap by 10 s; a failed query keeps its window.
                dock_->setLastCheck(upper - 10);
                if (!changed.isEmpty()) {
                    emit dock_->pollCandidates(changed, lower);
                }
                emit dock_->polled();
            } else {
                ++failedLookCount;
                emit dock_->pollFailed();
            }
        }
        dock_->lightSleep(periodMs_);
    }
}

}  // namespace widget
}  // namespace ui
