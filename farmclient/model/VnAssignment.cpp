#include "model/VnAssignment.h"

namespace {
enum : short {
    kJobField = 1,
    kSubjobField = 2,
    kProcidField = 3,
    kThreadidField = 4,
    kStatsField = 5,
    kOutposField = 6,
    kErrposField = 7,
    kWorkField = 8,
    kDevelopField = 9,
    kTimestartField = 10,
    kVariableField = 11,
    kServerAddressField = 12,
    kOutstartposField = 13,
    kErrstartposField = 14,
    kPathmapField = 15,
    kAutomountedField = 16,
    kOrderField = 17,
};
}  // namespace

VnAssignment::VnAssignment(const VnAssignment& other) : VnPack(other) {
    copy(other);
}

VnAssignment& VnAssignment::operator=(const VnAssignment& other) {
    copy(other);
    return *this;
}

void VnAssignment::copy(const VnAssignment& other) {
    if (&other == this) {
        return;
    }
    job_ = other.job_;
    subjob_ = other.subjob_;
    procid_ = other.procid_;
    threadid_ = other.threadid_;
    jobstats_ = other.jobstats_;
    outpos_ = other.outpos_;
    errpos_ = other.errpos_;
    outstartpos_ = other.outstartpos_;
    errstartpos_ = other.errstartpos_;
    develop_ = other.develop_;
    serveraddress_ = other.serveraddress_;
    pathmap_ = other.pathmap_;
    automounted_ = other.automounted_;
    order_ = other.order_;
}

void VnAssignment::encode() {
    store(kJobField, job_);
    store(kSubjobField, subjob_);
    store(kProcidField, procid_);
    store(kThreadidField, threadid_);
    store(kStatsField, jobstats_);
    store(kOutposField, outpos_);
    store(kErrposField, errpos_);
    store(kWorkField, work_);
    store(kDevelopField, develop_);
    store(kTimestartField, timestart_);
    store(kVariableField, variable_);
    store(kServerAddressField, serveraddress_);
    store(kOutstartposField, outstartpos_);
    store(kErrstartposField, errstartpos_);
    store(kPathmapField, pathmap_);
    store(kAutomountedField, automounted_);
    store(kOrderField, order_);
}

void VnAssignment::decode() {
    restore(kJobField, job_);
    restore(kSubjobField, subjob_);
    restore(kProcidField, procid_);
    restore(kThreadidField, threadid_);
    restore(kStatsField, jobstats_);
    restore(kOutposField, outpos_);
    restore(kErrposField, errpos_);
    restore(kWorkField, work_);
    restore(kDevelopField, develop_);
    restore(kTimestartField, timestart_);
    restore(kVariableField, variable_);
    restore(kServerAddressField, serveraddress_);
    restore(kOutstartposField, outstartpos_);
    restore(kErrstartposField, errstartpos_);
    restore(kPathmapField, pathmap_);
    restore(kAutomountedField, automounted_);
    restore(kOrderField, order_);
}

void VnAssignment::encodeXML() {
    storeXML("job", job_);
    storeXML("subjob", subjob_);
    storeXML("proc_id", procid_);
    storeXML("thread_id", threadid_);
    storeXML("stats", jobstats_);
    storeXML("outpos", outpos_);
    storeXML("errpos", errpos_);
    storeXML("work", work_);
    storeXML("develop", develop_);
    storeXML("time_start", timestart_);
    storeXML("variable", variable_);
    storeXML("server_address", serveraddress_);
    storeXML("outstartpos", outstartpos_);
    storeXML("errstartpos", errstartpos_);
    storeXML("pathmap", pathmap_);
    storeXML("automounted", automounted_);
    storeXML("order", order_);
}

void VnAssignment::decodeXML() {
    restoreXML("job", job_);
    restoreXML("subjob", subjob_);
    restoreXML("proc_id", procid_);
    restoreXML("thread_id", threadid_);
    restoreXML("stats", jobstats_);
    restoreXML("outpos", outpos_);
    restoreXML("errpos", errpos_);
    restoreXML("work", work_);
    restoreXML("develop", develop_);
    restoreXML("time_start", timestart_);
    restoreXML("variable", variable_);
    restoreXML("server_address", serveraddress_);
    restoreXML("outstartpos", outstartpos_);
    restoreXML("errstartpos", errstartpos_);
    restoreXML("pathmap", pathmap_);
    restoreXML("automounted", automounted_);
    restoreXML("order", order_);
}
