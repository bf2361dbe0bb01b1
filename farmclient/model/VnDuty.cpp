#include "model/VnDuty.h"

namespace {
// Encode order: instance, job, worker.
enum : short { kJobField = 1, kSubjobField = 2, kHostField = 3 };
}  // namespace

VnDuty::VnDuty(const VnDuty& other) : VnPack(other) {
    copy(other);
}

VnDuty& VnDuty::operator=(const VnDuty& other) {
    copy(other);
    return *this;
}

void VnDuty::copy(const VnDuty& other) {
    if (&other == this) {
        return;
    }
    subjob_ = other.subjob_;
    job_ = other.job_;
    host_ = other.host_;
    preempt_ = other.preempt_;
}

void VnDuty::encode() {
    store(kSubjobField, subjob_);
    store(kJobField, job_);
    store(kHostField, host_);
}

void VnDuty::decode() {
    restore(kSubjobField, subjob_);
    restore(kJobField, job_);
    restore(kHostField, host_);
}

void VnDuty::encodeXML() {
    storeXML("subjob", subjob_);
    storeXML("job", job_);
    storeXML("host", host_);
}

void VnDuty::decodeXML() {
    restoreXML("subjob", subjob_);
    restoreXML("job", job_);
    restoreXML("host", host_);
}
