#include "model/VnSubjob.h"

#include "model/VnReservationHash.h"

void VnSubjob::copy(const VnSubjob& o) {
    id_ = o.id_;
    pid_ = o.pid_;
    address_ = o.address_;
    macaddress_ = o.macaddress_;
    lastupdate_ = o.lastupdate_;
    host_ = o.host_;
    status_ = o.status_;
    data_ = o.data_;
    result_ = o.result_;
    retry_ = o.retry_;
    count_ = o.count_;
    seq_ = o.seq_;
    timestart_ = o.timestart_;
    timecomplete_ = o.timecomplete_;
    timecumulative_ = o.timecumulative_;
    allocations_ = o.allocations_;
}

int VnSubjob::jobSlots() const {
    VnReservationHash booked;
    booked.revert(allocations_);
    const VnReservation* processors = booked.get(VnString("host.processors"));
    return processors != nullptr ? processors->count() : 0;
}

// Field 6 (last update) follows 11: the order peers expect.
void VnSubjob::encode() {
    store(1, id_);
    store(2, pid_);
    store(3, host_);
    store(4, status_);
    store(5, address_);
    store(7, data_);
    store(8, result_);
    store(9, macaddress_);
    store(10, retry_);
    store(11, count_);
    store(6, lastupdate_);
    store(12, seq_);
    store(13, timestart_);
    store(14, timecomplete_);
    store(15, allocations_);
    store(16, timecumulative_);
}

void VnSubjob::decode() {
    restore(1, id_);
    restore(2, pid_);
    restore(3, host_);
    restore(4, status_);
    restore(5, address_);
    restore(7, data_);
    restore(8, result_);
    restore(9, macaddress_);
    restore(10, retry_);
    restore(11, count_);
    restore(6, lastupdate_);
    restore(12, seq_);
    restore(13, timestart_);
    restore(14, timecomplete_);
    restore(15, allocations_);
    restore(16, timecumulative_);
}

namespace {
const VnString kId("id");
const VnString kPid("pid");
const VnString kHost("host");
const VnString kStatus("status");
const VnString kAddress("address");
const VnString kData("data");
const VnString kResult("result");
const VnString kMacaddress("mac_address");
const VnString kRetry("retry");
const VnString kCount("count");
const VnString kLastupdate("last_update");
const VnString kSeq("seq");
const VnString kTimestart("time_start");
const VnString kTimecomplete("time_complete");
const VnString kAllocations("allocations");
const VnString kTimecumulative("time_cumulative");
}  // namespace

void VnSubjob::encodeXML() {
    storeXML(kId, id_);
    storeXML(kPid, pid_);
    storeXML(kHost, host_);
    storeXML(kStatus, status_);
    storeXML(kAddress, address_);
    storeXML(kData, data_);
    storeXML(kResult, result_);
    storeXML(kMacaddress, macaddress_);
    storeXML(kRetry, retry_);
    storeXML(kCount, count_);
    storeXML(kLastupdate, lastupdate_);
    storeXML(kSeq, seq_);
    storeXML(kTimestart, timestart_);
    storeXML(kTimecomplete, timecomplete_);
    storeXML(kAllocations, allocations_);
    storeXML(kTimecumulative, timecumulative_);
}

void VnSubjob::decodeXML() {
    restoreXML(kId, id_);
    restoreXML(kPid, pid_);
    restoreXML(kHost, host_);
    restoreXML(kStatus, status_);
    restoreXML(kAddress, address_);
    restoreXML(kData, data_);
    restoreXML(kResult, result_);
    restoreXML(kMacaddress, macaddress_);
    restoreXML(kRetry, retry_);
    restoreXML(kCount, count_);
    restoreXML(kLastupdate, lastupdate_);
    restoreXML(kSeq, seq_);
    restoreXML(kTimestart, timestart_);
    restoreXML(kTimecomplete, timecomplete_);
    restoreXML(kAllocations, allocations_);
    restoreXML(kTimecumulative, timecumulative_);
}
