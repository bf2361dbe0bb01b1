#include "api/VnModifyCommand.h"

namespace {
enum : short { kJobField = 10, kFieldsField = 11 };
}  // namespace

VnModifyCommand::VnModifyCommand(const VnModifyCommand& other) : VnCommand(other) {
    job_ = other.job_;
    fields_.copy(other.fields_);
}

VnModifyCommand& VnModifyCommand::operator=(const VnModifyCommand& other) {
    copy(other);
    return *this;
}

void VnModifyCommand::copy(const VnModifyCommand& other) {
    if (&other == this) {
        return;
    }
    VnCommand::copy(other);
    job_ = other.job_;
    fields_.copy(other.fields_);
}

void VnModifyCommand::encode() {
    VnCommand::encode();
    store(kJobField, job_);
    store(kFieldsField, fields_);
}

void VnModifyCommand::decode() {
    VnCommand::decode();
    restore(kJobField, job_);
    restore(kFieldsField, fields_);
}

void VnModifyCommand::encodeXML() {
    VnCommand::encodeXML();
    storeXML("job", job_);
    storeXML("fields", fields_);
}

void VnModifyCommand::decodeXML() {
    VnCommand::decodeXML();
    restoreXML("job", job_);
    restoreXML("fields", fields_);
}
