#include "core/VnIntro.h"

VnIntro& VnIntro::operator=(const VnIntro& other) {
    if (this != &other) {
        VnPack::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

VnIntro::~VnIntro() = default;

void VnIntro::encode() {
    store(1, value_);
}

void VnIntro::decode() {
    restore(1, value_);
}

// The element is "values" (plural) on the wire of older peers as well.
void VnIntro::encodeXML() {
    storeXML("values", value_);
}

void VnIntro::decodeXML() {
    restoreXML("values", value_);
}
