#include "api/VnBumpCommand.h"

namespace {
enum : short { kDiffField = 10, kDirectionField = 11 };
}  // namespace

VnBumpCommand::VnBumpCommand(const VnBumpCommand& other) : VnCommand(other) {
    diff_ = other.diff_;
    direction_ = other.direction_;
}

VnBumpCommand& VnBumpCommand::operator=(const VnBumpCommand& other) {
    copy(other);
    return *this;
}

void VnBumpCommand::copy(const VnBumpCommand& other) {
    if (&other == this) {
        return;
    }
    VnCommand::copy(other);
    diff_ = other.diff_;
    direction_ = other.direction_;
}

VnString VnBumpCommand::directionstring() const {
    if (direction_ == kTop) {
        return VnString("top");
    }
    if (direction_ == kBottom) {
        return VnString("bottom");
    }
    return VnString();
}

void VnBumpCommand::encode() {
    VnCommand::encode();
    store(kDiffField, diff_);
    store(kDirectionField, direction_);
}

void VnBumpCommand::decode() {
    VnCommand::decode();
    restore(kDiffField, diff_);
    restore(kDirectionField, direction_);
}

void VnBumpCommand::encodeXML() {
    VnCommand::encodeXML();
    storeXML("diff", diff_);
    storeXML("direction", direction_);
}

void VnBumpCommand::decodeXML() {
    VnCommand::decodeXML();
    restoreXML("diff", diff_);
    restoreXML("direction", direction_);
}
