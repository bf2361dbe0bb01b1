#include "ui/widget/lists/JobListPoll.h"

#include <pthread.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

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
#include "ui/widget/lists/JobListPollState.h"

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
std::atomic<int> looksBegunCount{0};
Timing& timing() {
    static Timing t;
    return t;
}

// The threads of polls whose docks are gone, each with its flag of having
// ended: joined once ended, and all of them when the program ends (a poll
// still in a farm call then waits for the client's time-out, the window
// already gone).
struct Closed {
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex;
    std::condition_variable endedOne;
    std::vector<Entry> entries;

    // Joins those that ended; the rest stay. Called with the lock held.
    void joinEnded() {
        auto ended = std::stable_partition(entries.begin(), entries.end(),
                                           [](const Entry& e) { return !e.ended->load(); });
        for (auto it = ended; it != entries.end(); ++it) {
            it->thread.join();
        }
        entries.erase(ended, entries.end());
    }
    void joinAll() {
        std::vector<Entry> all;
        {
            std::lock_guard<std::mutex> lock(mutex);
            all.swap(entries);
        }
        for (Entry& e : all) {
            e.thread.join();
        }
    }
    ~Closed() { joinAll(); }
};
Closed& closed() {
    static Closed c;
    return c;
}
void joinClosedPolls() {
    closed().joinAll();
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

int JobListPoll::looksBegun() {
    return looksBegunCount.load();
}

bool JobListPoll::waitForClosed(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    std::unique_lock<std::mutex> lock(closed().mutex);
    for (;;) {
        closed().joinEnded();
        const qint64 left = milliseconds - clock.elapsed();
        if (closed().entries.empty() || left <= 0) {
            return closed().entries.empty();
        }
        closed().endedOne.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(left, 50)));
    }
}

JobListPoll::JobListPoll(std::shared_ptr<JobListPollState> state)
    : state_(std::move(state)), ended_(std::make_shared<std::atomic<bool>>(false)) {
    static const bool joinedAtExit = [] {
        if (QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(joinClosedPolls);
        }
        return true;
    }();
    Q_UNUSED(joinedAtExit);
    thread_ =
        std::thread([state = state_, ended = ended_, period = timing().periodMs.load(),
                     first = timing().firstDelayMs.load(), buffer = timing().bufferSeconds.load()] {
            run(state, period, first, buffer);
            {
                std::lock_guard<std::mutex> lock(closed().mutex);
                ended->store(true);
            }
            closed().endedOne.notify_all();
        });
}

JobListPoll::~JobListPoll() {
    // Never waits for the task: one in a farm call held a closing window
    // (a dock closed, a layout changed, the program quit) for as long as
    // the farm took to answer or the client to give up.
    state_->stop();
    std::lock_guard<std::mutex> lock(closed().mutex);
    closed().joinEnded();
    closed().entries.push_back({std::move(thread_), ended_});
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

void JobListPoll::askForIds(VnQuery& query, const QList<QVariant>& ids) {
    auto* filter = new VnFilter(VnString("id"));
    for (const QVariant& id : ids) {
        filter->fields().push(new VnField(VnString(id.toInt())));
    }
    query.filters().push(filter);
}

JobListPoll::Fetched JobListPoll::fetchJobs(const QList<QVariant>& ids) {
    Fetched out;
    if (ids.isEmpty()) {
        out.ok = true;
        return out;
    }
    VnQuery query;
    askForIds(query, ids);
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

void JobListPoll::run(const std::shared_ptr<JobListPollState>& state, int periodMs,
                      int firstDelayMs, int bufferSeconds) {
    // Named for profiles and for whoever counts its wake-ups.
    pthread_setname_np(pthread_self(), "list poll");
    int delay = firstDelayMs;
    if (delay < 0) {
        std::srand(static_cast<unsigned>(QTime::currentTime().msec()));
        const int seconds = qMax(1, periodMs / 1000);
        delay = (std::rand() % seconds) * 1000;
    }
    state->sleep(delay);
    while (state->running()) {
        const int now = farmNow();
        const int upper = now - bufferSeconds;
        const int lower = state->lastCheck();
        if (lower < upper) {
            ++looksBegunCount;
            bool ok = false;
            const QMap<QVariant, int> changed = changedJobs(lower, upper, &ok);
            if (!state->running()) {
                break;  // its dock went while the farm answered
            }
            if (ok) {
                // Windows overlap by 10 s; a failed query keeps its window.
                state->setLastCheck(upper - 10);
                if (!changed.isEmpty()) {
                    emit state->candidates(changed, lower);
                }
                emit state->polled();
            } else {
                ++failedLookCount;
                emit state->pollFailed();
            }
        }
        state->sleep(periodMs);
    }
}

}  // namespace widget
}  // namespace ui
