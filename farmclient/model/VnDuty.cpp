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
    copyFields(other);
    preempt_ = other.preempt_;
}

const VnFieldTable& VnDuty::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnDuty, kSubjobField, subjob_, "subjob"),
                                     VN_FIELD(VnDuty, kJobField, job_, "job"),
                                     VN_FIELD(VnDuty, kHostField, host_, "host"),
                                 });
    return table;
}
