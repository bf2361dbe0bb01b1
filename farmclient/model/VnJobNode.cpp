#include "model/VnJobNode.h"

namespace {
enum : short { kXField = 1, kYField = 2, kJobField = 3 };
}

VnJobNode::VnJobNode(const VnString& /*text*/) {}

VnJobNode::VnJobNode(const VnJobNode& other) : VnPack(other) {
    copy(other);
}

VnJobNode& VnJobNode::operator=(const VnJobNode& other) {
    copy(other);
    return *this;
}

void VnJobNode::copy(const VnJobNode& other) {
    if (&other == this) {
        return;
    }
    x_ = other.x_;
    y_ = other.y_;
    job_ = other.job_;
}

void VnJobNode::encode() {
    store(kXField, x_);
    store(kYField, y_);
    store(kJobField, job_);
}

void VnJobNode::decode() {
    restore(kXField, x_);
    restore(kYField, y_);
    restore(kJobField, job_);
}

void VnJobNode::encodeXML() {
    storeXML("x", x_);
    storeXML("y", y_);
    storeXML("job", job_);
}

void VnJobNode::decodeXML() {
    restoreXML("x", x_);
    restoreXML("y", y_);
    restoreXML("job", job_);
}
