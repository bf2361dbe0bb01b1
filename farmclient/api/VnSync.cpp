#include "api/VnSync.h"

VnSync::VnSync(const VnSync& other) : VnPack(other) {
    copy(other);
}

VnSync& VnSync::operator=(const VnSync& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnSync::~VnSync() = default;

void VnSync::copy(const VnSync& other) {
    if (this == &other) {
        return;
    }
    jobs_.copy(other.jobs_);
    jobids_.copy(other.jobids_);
    hosts_.copy(other.hosts_);
    hostconfigs_.copy(other.hostconfigs_);
    access_.copy(other.access_);
    passwords_.copy(other.passwords_);
    groupaccess_.copy(other.groupaccess_);
    lastupdate_.copy(other.lastupdate_);
    serverid_ = other.serverid_;
    maxjobid_ = other.maxjobid_;
    content_ = other.content_;
    mode_ = other.mode_;
}

void VnSync::encode() {
    store(1, jobs_);
    store(2, hosts_);
    store(10, lastupdate_);
    store(11, jobids_);
    store(12, serverid_);
    store(14, maxjobid_);
    store(15, content_);
    store(16, hostconfigs_);
    store(17, access_);
    store(18, groupaccess_);
    store(20, passwords_);
    store(21, mode_);
}

void VnSync::decode() {
    restore(1, jobs_);
    restore(2, hosts_);
    restore(10, lastupdate_);
    restore(11, jobids_);
    restore(12, serverid_);
    restore(14, maxjobid_);
    restore(15, content_);
    restore(16, hostconfigs_);
    restore(17, access_);
    restore(18, groupaccess_);
    restore(20, passwords_);
    restore(21, mode_);
}

void VnSync::encodeXML() {
    storeXML("jobs", jobs_);
    storeXML("hosts", hosts_);
    storeXML("last_update", lastupdate_);
    storeXML("jobids", jobids_);
    storeXML("server_id", serverid_);
    storeXML("max_jobid", maxjobid_);
    storeXML("content", content_);
    storeXML("hostconfigs", hostconfigs_);
    storeXML("access", access_);
    storeXML("group_access", groupaccess_);
    storeXML("passwords", passwords_);
    storeXML("mode", mode_);
}

void VnSync::decodeXML() {
    restoreXML("jobs", jobs_);
    restoreXML("hosts", hosts_);
    restoreXML("last_update", lastupdate_);
    restoreXML("jobids", jobids_);
    restoreXML("server_id", serverid_);
    restoreXML("max_jobid", maxjobid_);
    restoreXML("content", content_);
    restoreXML("hostconfigs", hostconfigs_);
    restoreXML("access", access_);
    restoreXML("group_access", groupaccess_);
    restoreXML("passwords", passwords_);
    restoreXML("mode", mode_);
}
