#include "model/VnDuty.h"

namespace {
// Encode order: instance, job, worker.
enum : short { kJobField = 1, kSubjobField = 2, kHostField = 3 };
// The field group of the worker record, which copy() shares instead of
// copying.
constexpr int kWorkerGroup = 1;
}  // namespace

const std::shared_ptr<VnDuty::Worker>& VnDuty::defaultWorker() {
    // Never destroyed, as the field tables: a decoder may still make duties
    // while the process ends.
    static const std::shared_ptr<Worker>& worker =
        *new std::shared_ptr<Worker>(std::make_shared<Worker>());
    return worker;
}

VnDuty::Worker& VnDuty::ownWorker() {
    // Held by this duty alone, it is this duty's to change: no other can
    // take a share of it meanwhile, for that goes through this duty.
    if (worker_.use_count() != 1) {
        worker_ = std::make_shared<Worker>(*worker_);
    }
    return *worker_;
}

VnDuty::Worker& VnDuty::workerFor(VnPack& record, VnFieldAccess access) {
    VnDuty& duty = static_cast<VnDuty&>(record);
    switch (access) {
        case VnFieldAccess::kWrite:
            return duty.ownWorker();
        case VnFieldAccess::kEncode:
            if (duty.worker_.use_count() != 1) {
                // Writing lends the record a buffer: a shared one, which
                // other duties (of other threads, for the default one) read,
                // is written from a copy of this thread's.
                thread_local Worker written;
                written.host_ = duty.worker_->host_;
                return written;
            }
            return *duty.worker_;
        case VnFieldAccess::kRead:
            break;
    }
    return *duty.worker_;
}

// The worker record is never treated as not made: a field of it is read the
// way a member of the duty itself is (a record of another type code ends the
// duty's stream), into a record of the duty's own.
bool VnDuty::noWorker(const VnPack&) {
    return false;
}

VnDuty::VnDuty(const VnDuty& other) : VnPack(other) {
    copy(other);
}

VnDuty& VnDuty::operator=(const VnDuty& other) {
    copy(other);
    return *this;
}

void VnDuty::copy(const VnDuty& other) {
    copyFields(other, 0);
    worker_ = other.worker_;
    preempt_ = other.preempt_;
}

const VnFieldTable& VnDuty::fields() {
    static const VnFieldTable& table = *new VnFieldTable(
        kType,
        {
            VN_FIELD(VnDuty, kSubjobField, subjob_, "subjob"),
            VN_FIELD(VnDuty, kJobField, job_, "job"),
            VN_LAZY_FIELD(Worker, &VnDuty::workerFor, &VnDuty::noWorker, kHostField, host_, "host")
                .group(kWorkerGroup),
        });
    return table;
}
