#include "api/VnResult.h"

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

void VnResult::copy(const VnResult& other) {
    if (&other == this) {
        return;
    }
    faults_.copy(other.faults_);
    jobids_.copy(other.jobids_);
    workids_.copy(other.workids_);
    callbackids_.copy(other.callbackids_);
    error_.copy(other.error_);
    hostnames_.copy(other.hostnames_);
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
void VnResult::encode() {
    store(kFaultsField, faults_);
    store(kJobIdsField, jobids_);
    store(kWorkIdsField, workids_);
    store(kErrorField, error_);
    store(kHostnamesField, hostnames_);
    store(kCallbackIdsField, callbackids_);
}

void VnResult::decode() {
    restore(kFaultsField, faults_);
    restore(kJobIdsField, jobids_);
    restore(kWorkIdsField, workids_);
    restore(kErrorField, error_);
    restore(kHostnamesField, hostnames_);
    restore(kCallbackIdsField, callbackids_);
}

void VnResult::encodeXML() {
    storeXML("fault_list", faults_);
    storeXML("job_id_list", jobids_);
    storeXML("work_id_list", workids_);
    storeXML("error", error_);
    storeXML("hostname_list", hostnames_);
    storeXML("callback_id_list", callbackids_);
}

void VnResult::decodeXML() {
    restoreXML("fault_list", faults_);
    restoreXML("job_id_list", jobids_);
    restoreXML("work_id_list", workids_);
    restoreXML("error", error_);
    restoreXML("hostname_list", hostnames_);
    restoreXML("callback_id_list", callbackids_);
}
