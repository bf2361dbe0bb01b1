/*
 * Copies snapshots and describes their wire fields. Copy construction and assignment both end in
 * copy(), which leaves the members to copyFields(), while fields() supplies the one table that
 * ties ids and names to members.
 */
#include "api/VnSync.h"

#include "core/VnFieldTable.h"

VnSync::VnSync(const VnSync& other) : VnPack(other) {
    copy(other);
}

VnSync& VnSync::operator=(const VnSync& other) {
    // Assigning a snapshot to itself changes nothing; without the test its lists would be copied
    // onto themselves.
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnSync::~VnSync() = default;

void VnSync::copy(const VnSync& other) {
    copyFields(other);
}

const VnFieldTable& VnSync::fields() {
    // Built at the first call and never deleted, so the reference stays valid while the process
    // exits. The ids have gaps (3 to 9, 13, 19), so a row's position does not give its id.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnSync, 1, jobs_, "jobs"),
                                     VN_FIELD(VnSync, 2, hosts_, "hosts"),
                                     VN_FIELD(VnSync, 10, lastupdate_, "last_update"),
                                     VN_FIELD(VnSync, 11, jobids_, "jobids"),
                                     VN_FIELD(VnSync, 12, serverid_, "server_id"),
                                     VN_FIELD(VnSync, 14, maxjobid_, "max_jobid"),
                                     VN_FIELD(VnSync, 15, content_, "content"),
                                     VN_FIELD(VnSync, 16, hostconfigs_, "hostconfigs"),
                                     VN_FIELD(VnSync, 17, access_, "access"),
                                     VN_FIELD(VnSync, 18, groupaccess_, "group_access"),
                                     VN_FIELD(VnSync, 20, passwords_, "passwords"),
                                     VN_FIELD(VnSync, 21, mode_, "mode"),
                                 });
    return table;
}
