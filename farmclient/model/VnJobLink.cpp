#include "model/VnJobLink.h"

namespace {
enum : short { kStartField = 1, kEndField = 2 };
}

VnJobLink::VnJobLink(const VnString& /*text*/) {}

VnJobLink::VnJobLink(const VnJobLink& other) : VnPack(other) {
    copy(other);
}

VnJobLink& VnJobLink::operator=(const VnJobLink& other) {
    copy(other);
    return *this;
}

void VnJobLink::copy(const VnJobLink& other) {
    if (&other == this) {
        return;
    }
    start_ = other.start_;
    end_ = other.end_;
}

void VnJobLink::encode() {
    store(kStartField, start_);
    store(kEndField, end_);
}

void VnJobLink::decode() {
    restore(kStartField, start_);
    restore(kEndField, end_);
}

void VnJobLink::encodeXML() {
    storeXML("start", start_);
    storeXML("end", end_);
}

void VnJobLink::decodeXML() {
    restoreXML("start", start_);
    restoreXML("end", end_);
}
