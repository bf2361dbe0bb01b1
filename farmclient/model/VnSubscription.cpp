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

void VnSubscription::copy(const VnSubscription& other) {
    if (&other == this) {
        return;
    }
    address_ = other.address_;
    port_ = other.port_;
}

void VnSubscription::encode() {
    store(kAddressField, address_);
    store(kPortField, port_);
}

void VnSubscription::decode() {
    restore(kAddressField, address_);
    restore(kPortField, port_);
}

void VnSubscription::encodeXML() {
    storeXML("address", address_);
    storeXML("port", port_);
}

void VnSubscription::decodeXML() {
    restoreXML("address", address_);
    restoreXML("port", port_);
}
