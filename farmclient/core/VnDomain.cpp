#include "core/VnDomain.h"

// Field table of the stream form, written in this order; the XML form uses
// the names "name", "id" and "region" in the same order.
namespace {
enum : short { kNameField = 1, kIdField = 2, kRegionField = 3 };
}

VnDomain::VnDomain(const VnDomain& other) : VnPack(other) {
    copy(other);
}

VnDomain& VnDomain::operator=(const VnDomain& other) {
    copy(other);
    return *this;
}

void VnDomain::copy(const VnDomain& other) {
    if (&other == this) {
        return;
    }
    value_ = other.value_;
    id_ = other.id_;
    region_ = other.region_;
}

void VnDomain::encode() {
    store(kNameField, value_);
    store(kIdField, id_);
    store(kRegionField, region_);
}

void VnDomain::decode() {
    restore(kNameField, value_);
    restore(kIdField, id_);
    restore(kRegionField, region_);
}

void VnDomain::encodeXML() {
    storeXML("name", value_);
    storeXML("id", id_);
    storeXML("region", region_);
}

void VnDomain::decodeXML() {
    restoreXML("name", value_);
    restoreXML("id", id_);
    restoreXML("region", region_);
}
