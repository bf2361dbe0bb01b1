/*
 * Asks the supervisor, or one worker directly, for records and gives them to the caller as a list,
 * through a sink or as a single record. Two helpers build the request: which peer, what content,
 * whether error replies are examined and how an unreachable peer is treated. The fetch functions
 * then do the exchange and read the reply. Running instances take one more step, in which a
 * VnDutyWorkers lets them share worker records. No state is kept between calls.
 */
#include "api/VnApiJobs.h"

#include "api/VnApi.h"
#include "api/VnQuery.h"
#include "core/VnTags.h"
#include "model/VnAssignmentList.h"
#include "model/VnDutyList.h"
#include "model/VnDutyWorkers.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJobList.h"
#include "model/VnSupeList.h"

namespace {

// Peer, host and time-out choice stay at VnApiRequest's defaults. The request stores only the
// pointer to content, so the query must outlive the exchange; it is null for requests that carry
// none.
VnApiRequest supervisorRequest(int tag, VnPack* content, bool errors,
                               VnApiRequest::Unreachable unreachable) {
    VnApiRequest r(tag);
    r.content = content;
    r.examineErrors = errors;
    r.unreachable = unreachable;
    return r;
}

VnApiRequest workerRequest(int tag, const VnString& worker, bool useTimeout,
                           VnApiRequest::Unreachable unreachable) {
    VnApiRequest r(tag);
    r.peer = VnApiRequest::kWorker;
    r.host = worker;
    r.useTimeout = useTimeout;
    r.examineErrors = false;
    r.unreachable = unreachable;
    return r;
}

// Hands each running instance on with its worker record shared with the
// reply's other instances on that worker (see VnDutyWorkers).
class SharedWorkers : public VnRecordSink<VnDuty> {
public:
    explicit SharedWorkers(VnRecordSink<VnDuty>& next) : next_(next) {}

    void begin() override {
        // Forgets the earlier workers before the next sink starts, so instances are shared only
        // with others taken since the latest begin.
        workers_.clear();
        next_.begin();
    }

    void take(std::unique_ptr<VnDuty> duty) override {
        // A null record skips the sharing but is still handed on, so the next sink has to cope
        // with it.
        if (duty) {
            // Sharing must come before the move below, which leaves duty empty.
            workers_.share(*duty);
        }
        next_.take(std::move(duty));
    }

private:
    VnRecordSink<VnDuty>& next_;
    VnDutyWorkers workers_;
};

}  // namespace

bool vnjobinfo(VnQuery& query, VnJobList& jobs) {
    return _vn_fetch_list(supervisorRequest(kVnJobInfo, &query, true, VnApiRequest::kNoSupervisor),
                          jobs);
}

bool vnjobinfo(VnQuery& query, VnRecordSink<VnJob>& sink) {
    return _vn_fetch_each<VnJobList>(
        supervisorRequest(kVnJobInfo, &query, true, VnApiRequest::kNoSupervisor), sink);
}

bool vnhostinfo(VnQuery& query, VnHostList& hosts) {
    return _vn_fetch_list(supervisorRequest(kVnHostInfo, &query, false, VnApiRequest::kSilent),
                          hosts);
}

bool vnhostinfo(VnQuery& query, VnRecordSink<VnHost>& sink) {
    return _vn_fetch_each<VnHostList>(
        supervisorRequest(kVnHostInfo, &query, false, VnApiRequest::kSilent), sink);
}

bool vnjoborder(VnQuery& query, VnJobList& jobs) {
    return _vn_fetch_list(supervisorRequest(kVnJobOrder, &query, true, VnApiRequest::kSilent),
                          jobs);
}

bool vnhostorder(VnQuery& query, VnHostList& hosts) {
    return _vn_fetch_list(supervisorRequest(kVnHostOrder, &query, true, VnApiRequest::kSilent),
                          hosts);
}

bool vndutyinfo(VnDutyList& duties) {
    if (!_vn_fetch_list(supervisorRequest(kVnDutyInfo, nullptr, true, VnApiRequest::kNoSupervisor),
                        duties)) {
        return false;
    }
    // The loop runs over the whole list, so instances the caller's list held before the call take
    // part in the sharing too, unlike in the sink form.
    VnDutyWorkers workers;
    for (int i = 0; i < duties.length(); ++i) {
        if (VnDuty* duty = duties.get(i)) {
            workers.share(*duty);
        }
    }
    return true;
}

bool vndutyinfo(VnRecordSink<VnDuty>& sink) {
    SharedWorkers shared(sink);
    return _vn_fetch_each<VnDutyList>(
        supervisorRequest(kVnDutyInfo, nullptr, true, VnApiRequest::kNoSupervisor), shared);
}

bool vnsupervisorinfo(VnSupeList& supes) {
    return _vn_fetch_list(
        supervisorRequest(kVnSupervisorInfo, nullptr, false, VnApiRequest::kSilent), supes);
}

bool vnassignmentinfo(const VnString& worker, VnAssignmentList& assignments) {
    return _vn_fetch_list(
        workerRequest(kVnAssignmentInfo, worker, true, VnApiRequest::kNoWorkerOut), assignments);
}

// The worker's reply is checked like every other list reply: a blank reply
// or one of another class fails instead of being taken as assignments.
bool vnworkerassign(const VnString& worker, VnAssignmentList& assignments) {
    return _vn_fetch_list(workerRequest(kVnAssignmentInfo, worker, false, VnApiRequest::kSilent),
                          assignments);
}

bool vnworkerinfo(const VnString& worker, VnHost& host) {
    // Same tag as vnhostinfo, but sent to the worker, and the reply is read as one record instead
    // of a list.
    return _vn_fetch_record(workerRequest(kVnHostInfo, worker, false, VnApiRequest::kSilent), host);
}
