#include "core/VnOldError.h"

VnOldError& VnOldError::operator=(const VnOldError& other) {
    if (this != &other) {
        VnPack::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

VnOldError::~VnOldError() = default;

void VnOldError::encode() {
    store(1, value_);
}

void VnOldError::decode() {
    restore(1, value_);
}

void VnOldError::encodeXML() {
    storeXML("value", value_);
}

void VnOldError::decodeXML() {
    restoreXML("value", value_);
}
