#pragma once
// The poll of a job list dock: an endless task on Qt's global thread pool
// that every 60 s asks the farm which jobs changed in a time window and
// hands their (id, last update) pairs to the dock's GUI thread, which picks
// the ids its rows hold older copies of and fetches those in the background.
//
// The task shares with the dock only a JobListPollState (the running flag,
// the last check, the sleep and the signals); it never waits for the GUI
// thread, nor the GUI thread for it. The window moves on only when the farm
// answered, so a failed poll loses no change. A task asleep is woken when
// the dock goes; one waiting for the farm ends when the farm answers or the
// client gives up, telling nobody, and is joined then (or at the program's
// end). Its thread is named "list poll".

#include <QList>
#include <QMap>
#include <QVariant>
#include <atomic>
#include <memory>
#include <thread>

#include "type/VornItemData.h"

class VnQuery;

namespace ui {
namespace widget {

class JobListPollState;

class JobListPoll {
public:
    struct Fetched {
        bool ok = false;
        QMap<QVariant, type::VornItemData> rows;
    };

    explicit JobListPoll(std::shared_ptr<JobListPollState> state);
    ~JobListPoll();
    JobListPoll(const JobListPoll&) = delete;
    JobListPoll& operator=(const JobListPoll&) = delete;

    /// The farm time now, in seconds.
    static int farmNow();
    /// The ids and last updates of the jobs changed in [lower, upper).
    static QMap<QVariant, int> changedJobs(int lower, int upper, bool* ok);
    /// The rows of the given jobs, fetched in full.
    static Fetched fetchJobs(const QList<QVariant>& ids);
    /// Narrows `query` to the jobs of the given ids.
    static void askForIds(VnQuery& query, const QList<QVariant>& ids);

    /// Period and first delay of every poll started from now on (the
    /// first delay is random below the period when negative); tests
    /// shorten them. The buffer is how far behind now a window ends.
    static void setTiming(int periodMs, int firstDelayMs, int bufferSeconds);

    /// Looks at the farm that it did not answer, since the program began
    /// (for tests and statistics).
    static int failedLooks();
    /// Looks begun, since the program began (for tests).
    static int looksBegun();
    /// Waits up to the milliseconds for the polls of docks already gone
    /// to end; whether none is left.
    static bool waitForClosed(int milliseconds);

private:
    static void run(const std::shared_ptr<JobListPollState>& state, int periodMs, int firstDelayMs,
                    int bufferSeconds);

    std::shared_ptr<JobListPollState> state_;
    // The loop sleeps between its looks for as long as the dock lives: on
    // a thread of its own, not one of the shared pool's, which has as many
    // threads as the machine has cores (two job lists on two cores took
    // both, and no reload, read or fetch of the program ran again).
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> ended_;
};

}  // namespace widget
}  // namespace ui
