#include "model/VnReport.h"

namespace {
// Encode order: instance first, then statistics and the two log chunks.
enum : short { kStatsField = 1, kSubjobField = 2, kOutField = 3, kErrField = 4 };
}  // namespace

VnReport::VnReport(const VnReport& other) : VnPack(other) {
    copy(other);
}

VnReport& VnReport::operator=(const VnReport& other) {
    copy(other);
    return *this;
}

void VnReport::copy(const VnReport& other) {
    if (&other == this) {
        return;
    }
    subjob_ = other.subjob_;
    jobstats_ = other.jobstats_;
    outlog_ = other.outlog_;
    errlog_ = other.errlog_;
}

void VnReport::encode() {
    store(kSubjobField, subjob_);
    store(kStatsField, jobstats_);
    store(kOutField, outlog_);
    store(kErrField, errlog_);
}

void VnReport::decode() {
    restore(kSubjobField, subjob_);
    restore(kStatsField, jobstats_);
    restore(kOutField, outlog_);
    restore(kErrField, errlog_);
}

void VnReport::encodeXML() {
    storeXML("subjob", subjob_);
    storeXML("job_stats", jobstats_);
    storeXML("out_log", outlog_);
    storeXML("err_log", errlog_);
}

void VnReport::decodeXML() {
    restoreXML("subjob", subjob_);
    restoreXML("job_stats", jobstats_);
    restoreXML("out_log", outlog_);
    restoreXML("err_log", errlog_);
}
