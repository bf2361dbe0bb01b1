#include "api/VnFault.h"

namespace {
// The host-name list follows the work ids and needs an id of its own: nested
// objects are matched by id and field type alone.
enum : short { kErrorField = 1, kJobIdsField = 2, kWorkIdsField = 3, kHostnamesField = 4 };
}  // namespace

VnFault::VnFault(const VnFault& other) : VnPack(other) {
    copy(other);
}

VnFault& VnFault::operator=(const VnFault& other) {
    copy(other);
    return *this;
}

void VnFault::copy(const VnFault& other) {
    if (&other == this) {
        return;
    }
    error_.copy(other.error_);
    jobids_.copy(other.jobids_);
    workids_.copy(other.workids_);
    hostnames_.copy(other.hostnames_);
}

void VnFault::encode() {
    store(kErrorField, error_);
    store(kJobIdsField, jobids_);
    store(kWorkIdsField, workids_);
    store(kHostnamesField, hostnames_);
}

void VnFault::decode() {
    restore(kErrorField, error_);
    restore(kJobIdsField, jobids_);
    restore(kWorkIdsField, workids_);
    restore(kHostnamesField, hostnames_);
}

void VnFault::encodeXML() {
    storeXML("error", error_);
    storeXML("job_id_list", jobids_);
    storeXML("work_id_list", workids_);
    storeXML("hostname_list", hostnames_);
}

void VnFault::decodeXML() {
    restoreXML("error", error_);
    restoreXML("job_id_list", jobids_);
    restoreXML("work_id_list", workids_);
    restoreXML("hostname_list", hostnames_);
}
