#include "model/VnWork.h"

void VnWork::copy(const VnWork& o) {
    name_ = o.name_;
    status_ = o.status_;
    subid_ = o.subid_;
    host_ = o.host_;
    data_ = o.data_;
    result_ = o.result_;
    dependency_ = o.dependency_;
    address_ = o.address_;
    macaddress_ = o.macaddress_;
    pid_ = o.pid_;
    id_ = o.id_;
    retry_ = o.retry_;
    retrydelay_ = o.retrydelay_;
    seq_ = o.seq_;
    count_ = o.count_;
    percent_ = o.percent_;
    lastupdate_ = o.lastupdate_;
    timestart_ = o.timestart_;
    timecomplete_ = o.timecomplete_;
    timecumulative_ = o.timecumulative_;
}

VnString VnWork::workid() const {
    VnString out(pid_);
    out += ':';
    out += name_;
    return out;
}

// Field 19 (retrydelay) was added later and sits right after retry.
void VnWork::encode() {
    store(1, name_);
    store(2, subid_);
    store(3, host_);
    store(4, status_);
    store(5, address_);
    store(6, pid_);
    store(7, data_);
    store(8, id_);
    store(9, result_);
    store(10, retry_);
    store(19, retrydelay_);
    store(11, count_);
    store(12, dependency_);
    store(13, percent_);
    store(14, lastupdate_);
    store(15, seq_);
    store(16, timestart_);
    store(17, timecomplete_);
    store(18, macaddress_);
    store(20, timecumulative_);
}

void VnWork::decode() {
    restore(1, name_);
    restore(2, subid_);
    restore(3, host_);
    restore(4, status_);
    restore(5, address_);
    restore(6, pid_);
    restore(7, data_);
    restore(8, id_);
    restore(9, result_);
    restore(10, retry_);
    restore(19, retrydelay_);
    restore(11, count_);
    restore(12, dependency_);
    restore(13, percent_);
    restore(14, lastupdate_);
    restore(15, seq_);
    restore(16, timestart_);
    restore(17, timecomplete_);
    restore(18, macaddress_);
    restore(20, timecumulative_);
}

namespace {
const VnString kName("name");
const VnString kSubid("sub_id");
const VnString kHost("host");
const VnString kStatus("status");
const VnString kAddress("address");
const VnString kPid("pid");
const VnString kData("data");
const VnString kId("id");
const VnString kResult("result");
const VnString kRetry("retry");
const VnString kRetrydelay("retrydelay");
const VnString kCount("count");
const VnString kDependency("dependency");
const VnString kPercent("percent");
const VnString kLastupdate("last_update");
const VnString kSeq("seq");
const VnString kTimestart("time_start");
const VnString kTimecomplete("time_complete");
const VnString kMacaddress("mac_address");
const VnString kTimecumulative("time_cumulative");
}  // namespace

void VnWork::encodeXML() {
    storeXML(kName, name_);
    storeXML(kSubid, subid_);
    storeXML(kHost, host_);
    storeXML(kStatus, status_);
    storeXML(kAddress, address_);
    storeXML(kPid, pid_);
    storeXML(kData, data_);
    storeXML(kId, id_);
    storeXML(kResult, result_);
    storeXML(kRetry, retry_);
    storeXML(kRetrydelay, retrydelay_);
    storeXML(kCount, count_);
    storeXML(kDependency, dependency_);
    storeXML(kPercent, percent_);
    storeXML(kLastupdate, lastupdate_);
    storeXML(kSeq, seq_);
    storeXML(kTimestart, timestart_);
    storeXML(kTimecomplete, timecomplete_);
    storeXML(kMacaddress, macaddress_);
    storeXML(kTimecumulative, timecumulative_);
}

void VnWork::decodeXML() {
    restoreXML(kName, name_);
    restoreXML(kSubid, subid_);
    restoreXML(kHost, host_);
    restoreXML(kStatus, status_);
    restoreXML(kAddress, address_);
    restoreXML(kPid, pid_);
    restoreXML(kData, data_);
    restoreXML(kId, id_);
    restoreXML(kResult, result_);
    restoreXML(kRetry, retry_);
    restoreXML(kRetrydelay, retrydelay_);
    restoreXML(kCount, count_);
    restoreXML(kDependency, dependency_);
    restoreXML(kPercent, percent_);
    restoreXML(kLastupdate, lastupdate_);
    restoreXML(kSeq, seq_);
    restoreXML(kTimestart, timestart_);
    restoreXML(kTimecomplete, timecomplete_);
    restoreXML(kMacaddress, macaddress_);
    restoreXML(kTimecumulative, timecumulative_);
}
