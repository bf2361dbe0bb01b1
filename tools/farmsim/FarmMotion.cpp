/*
 * Makes random changes to a farm at a given rate. step() turns elapsed time into a number of calls
 * to change(), which draws a job, then one of the enabled kinds, and acts on the farm. The draws
 * share one seeded generator, so their order decides what a seed leads to. counts_ grows only when
 * a draw found something to act on.
 */
#include "farmsim/FarmMotion.h"

#include <sstream>
#include <vector>

#include "farmsim/FarmState.h"
#include "model/VnHost.h"
#include "model/VnJob.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"

namespace {

// The job and those of its instances in status `from` take status `to`.
void setInstances(VnJob& job, int from, int to) {
    for (int k = 0; k < job.subjobs().length(); ++k) {
        VnSubjob* sub = job.subjobs().get(k);
        // Only instances in `from` move, so a finished one keeps its status when the job resumes;
        // the job itself takes `to` in any case.
        if (sub->status().integervalue() == from) {
            sub->status(VnStatus(to));
        }
    }
    job.status(VnStatus(to));
}

}  // namespace

int FarmMotion::kindsOf(const std::string& list) {
    int kinds = 0;
    std::stringstream words(list);
    std::string word;
    // Words must match exactly, without blanks: "submit,remove" gives 1 | 2 = 3, but "submit,
    // remove" gives 0, as does an empty list.
    while (std::getline(words, word, ',')) {
        if (word == "all") {
            kinds |= kAll;
        } else if (word == "submit") {
            kinds |= kSubmit;
        } else if (word == "remove") {
            kinds |= kRemove;
        } else if (word == "priority") {
            kinds |= kPriority;
        } else if (word == "status") {
            kinds |= kStatus;
        } else if (word == "workers") {
            kinds |= kWorkers;
        } else {
            return 0;
        }
    }
    return kinds;
}

int FarmMotion::step(FarmState& state, double seconds) {
    // At 2.5 changes a second, the first second makes 2 and carries 0.5; the next reaches 3.0 and
    // makes 3.
    carry_ += perSecond_ * seconds;
    int made = 0;
    // A long stall does not come back as a burst of thousands.
    for (; carry_ >= 1 && made < 10000; carry_ -= 1, ++made) {
        change(state);
    }
    // True only after the limit of 10000: from 12000.5, the remaining 2000.5 is dropped, fraction
    // included.
    if (carry_ >= 1) {
        carry_ = 0;
    }
    return made;
}

void FarmMotion::change(FarmState& state) {
    std::vector<int> chosen;
    // Doubling visits 1, 2, 4, 8 and 16, so each enabled kind is listed once and is equally
    // likely.
    for (int bit = 1; bit <= kWorkers; bit <<= 1) {
        if (kinds_ & bit) {
            chosen.push_back(bit);
        }
    }
    if (chosen.empty()) {
        return;
    }
    VnJobList& jobs = state.jobs();
    // Drawn whatever the kind turns out to be, and null when the farm has no jobs, which the cases
    // below must check.
    VnJob* job = jobs.length() > 0 ? jobs.get(draw(jobs.length())) : nullptr;
    switch (chosen[static_cast<size_t>(draw(static_cast<int>(chosen.size())))]) {
        case kSubmit: {
            auto* fresh = new VnJob();
            fresh->priority(-1);  // the farm gives it one of its own
            state.addJob(fresh);
            state.addHistory(fresh->id(), -1, VnString(), VnString("submitted"));
            ++counts_.submitted;
            break;
        }
        case kRemove:
            if (job != nullptr) {
                state.removeJob(job->id());
                ++counts_.removed;
            }
            break;
        case kPriority:
            if (job != nullptr) {
                job->priority(1 + draw(9999));
                // Clients poll for jobs changed in a window of time, so a change needs a fresh
                // lastupdate to be found.
                job->lastupdate(state.now());
                ++counts_.priorities;
            }
            break;
        case kStatus:
            if (job == nullptr) {
                break;
            }
            if (job->status().suspended()) {
                setInstances(*job, VnStatus::kSuspended, VnStatus::kRunning);
                ++counts_.resumed;
            } else if (job->status().active()) {
                setInstances(*job, VnStatus::kRunning, VnStatus::kSuspended);
                ++counts_.suspended;
            } else {
                // A job neither suspended nor active stays untouched: this leaves the switch
                // before the new time and the refresh.
                break;
            }
            job->lastupdate(state.now());
            state.refreshJob(*job);
            break;
        case kWorkers: {
            VnHostList& hosts = state.hosts();
            VnHost* host = hosts.length() > 0 ? hosts.get(draw(hosts.length())) : nullptr;
            if (host == nullptr) {
                break;
            }
            if (host->state().down()) {
                host->state(VnState(VnState::kActive));
                host->reason(VnString());
                ++counts_.workersUp;
            } else {
                // Called while the worker still has its old state; it is marked down only
                // afterwards.
                state.stopInstancesOn(host->name());
                host->state(VnState(VnState::kDown));
                host->reason(VnString("went away"));
                ++counts_.workersDown;
            }
            host->lastupdate(state.now());
            break;
        }
        default:
            break;
    }
}

std::string FarmMotion::countsText() const {
    std::ostringstream out;
    out << "submitted=" << counts_.submitted << " removed=" << counts_.removed
        << " priorities=" << counts_.priorities << " suspended=" << counts_.suspended
        << " resumed=" << counts_.resumed << " workers_down=" << counts_.workersDown
        << " workers_up=" << counts_.workersUp;
    return out.str();
}
