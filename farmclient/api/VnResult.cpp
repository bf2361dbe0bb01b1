#include "api/VnResult.h"

#include "core/VnSubFieldTable.h"

namespace {
enum : short {
    kJobIdsField = 1,
    kWorkIdsField = 2,
    kFaultsField = 3,
    kErrorField = 4,
    kHostnamesField = 5,
    kCallbackIdsField = 6,
};

// Moves every element of from to the end of to (after clearing to) and
// leaves from empty without deleting what moved.
template <typename List>
void takeOver(List& to, List& from) {
    if (&to == &from) {
        return;
    }
    to.clear();
    const int n = from.length();
    for (int i = 0; i < n; ++i) {
        to.push(from.get(i));
    }
    from.forget();
}
}  // namespace

VnResult::VnResult(const VnResult& other) : VnPack(other) {
    copy(other);
}

VnResult& VnResult::operator=(const VnResult& other) {
    copy(other);
    return *this;
}

// This class's own rows, also when this is a subclass (whose table has more):
// other may be a plain result.
void VnResult::copy(const VnResult& other) {
    vnCopyRows(fields(), *this, other);
}

void VnResult::steal(VnResult& other) {
    if (&other == this) {
        return;
    }
    takeOver(faults_, other.faults_);
    takeOver(jobids_, other.jobids_);
    takeOver(workids_, other.workids_);
    takeOver(callbackids_, other.callbackids_);
    takeOver(hostnames_, other.hostnames_);
    error_.copy(other.error_);
}

// The fault list goes first although its id is 3: peers read fields by id,
// but the written order is part of the stream's form.
const VnFieldTable& VnResult::fields() {
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnResult, kFaultsField, faults_, "fault_list"),
                   VN_FIELD(VnResult, kJobIdsField, jobids_, "job_id_list"),
                   VN_FIELD(VnResult, kWorkIdsField, workids_, "work_id_list"),
                   VN_FIELD(VnResult, kErrorField, error_, "error"),
                   VN_FIELD(VnResult, kHostnamesField, hostnames_, "hostname_list"),
                   VN_FIELD(VnResult, kCallbackIdsField, callbackids_, "callback_id_list"),
               });
    return table;
}
