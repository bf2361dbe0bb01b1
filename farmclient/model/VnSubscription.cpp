/*
 * Describes the address and port of a subscription for packing, and copies subscriptions by that
 * description.
 */
#include "model/VnSubscription.h"

namespace {
// Encode order: address before port.
enum : short { kPortField = 1, kAddressField = 2 };
}  // namespace

VnSubscription::VnSubscription(const VnSubscription& other) : VnPack(other) {
    copy(other);
}

VnSubscription& VnSubscription::operator=(const VnSubscription& other) {
    copy(other);
    return *this;
}

// Construction and assignment both end here, so a member added to the class needs a row in
// fields() to be copied.
void VnSubscription::copy(const VnSubscription& other) {
    copyFields(other);
}

const VnFieldTable& VnSubscription::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnSubscription, kAddressField, address_, "address"),
                                     VN_FIELD(VnSubscription, kPortField, port_, "port"),
                                 });
    return table;
}
