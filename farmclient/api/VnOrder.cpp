#include "api/VnOrder.h"

namespace {
enum : short { kFiltersField = 1, kLockField = 2, kActionField = 3 };
}  // namespace

VnOrder::VnOrder(const VnOrder& other) : VnPack(other) {
    copy(other);
}

VnOrder& VnOrder::operator=(const VnOrder& other) {
    copy(other);
    return *this;
}

void VnOrder::copy(const VnOrder& other) {
    if (&other == this) {
        return;
    }
    filters_.copy(other.filters_);
    lock_ = other.lock_;
    action_ = other.action_;
}

void VnOrder::encode() {
    store(kFiltersField, filters_);
    store(kLockField, lock_);
    store(kActionField, action_);
}

void VnOrder::decode() {
    restore(kFiltersField, filters_);
    restore(kLockField, lock_);
    restore(kActionField, action_);
}

// The lock was once written under its field id, "2"; no XML name may start
// with a digit, so such a document cannot be read back by any parser and the
// whole order was lost. It is written and read as "lock".
void VnOrder::encodeXML() {
    storeXML("filter_list", filters_);
    storeXML("lock", lock_);
    storeXML("action", action_);
}

void VnOrder::decodeXML() {
    restoreXML("filter_list", filters_);
    restoreXML("lock", lock_);
    restoreXML("action", action_);
}
