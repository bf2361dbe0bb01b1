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
    copyFields(other);
}

const VnFieldTable& VnFault::fields() {
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnFault, kErrorField, error_, "error"),
                   VN_FIELD(VnFault, kJobIdsField, jobids_, "job_id_list"),
                   VN_FIELD(VnFault, kWorkIdsField, workids_, "work_id_list"),
                   VN_FIELD(VnFault, kHostnamesField, hostnames_, "hostname_list"),
               });
    return table;
}
