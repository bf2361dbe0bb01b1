#include "model/VnSupe.h"

namespace {
enum : short {
    kNameField = 1,
    kAddressField = 2,
    kStateField = 3,
    kFlagsField = 4,
    kIdField = 5,
    kLastsyncField = 6,
    kTotalField = 7,
    kDomainField = 8,
    kRegionField = 9,
};
}  // namespace

VnSupe::VnSupe(const VnSupe& other) : VnPack(other) {
    copy(other);
}

VnSupe& VnSupe::operator=(const VnSupe& other) {
    copy(other);
    return *this;
}

void VnSupe::copy(const VnSupe& other) {
    if (&other == this) {
        return;
    }
    name_ = other.name_;
    domain_ = other.domain_;
    region_ = other.region_;
    state_ = other.state_;
    address_ = other.address_;
    flags_ = other.flags_;
    id_ = other.id_;
    total_ = other.total_;
    lastsync_ = other.lastsync_;
}

void VnSupe::encode() {
    store(kNameField, name_);
    store(kAddressField, address_);
    store(kStateField, state_);
    store(kFlagsField, flags_);
    store(kIdField, id_);
    store(kLastsyncField, lastsync_);
    store(kTotalField, total_);
    store(kDomainField, domain_);
    store(kRegionField, region_);
}

void VnSupe::decode() {
    restore(kNameField, name_);
    restore(kAddressField, address_);
    restore(kStateField, state_);
    restore(kFlagsField, flags_);
    restore(kIdField, id_);
    restore(kLastsyncField, lastsync_);
    restore(kTotalField, total_);
    restore(kDomainField, domain_);
    restore(kRegionField, region_);
}

void VnSupe::encodeXML() {
    storeXML("name", name_);
    storeXML("address", address_);
    storeXML("state", state_);
    storeXML("flags", flags_);
    storeXML("id", id_);
    storeXML("lastsync", lastsync_);
    storeXML("total", total_);
    storeXML("domain", domain_);
    storeXML("region", region_);
}

void VnSupe::decodeXML() {
    restoreXML("name", name_);
    restoreXML("address", address_);
    restoreXML("state", state_);
    restoreXML("flags", flags_);
    restoreXML("id", id_);
    restoreXML("lastsync", lastsync_);
    restoreXML("total", total_);
    restoreXML("domain", domain_);
    restoreXML("region", region_);
}
