#include "model/VnVariable.h"

VnVariable::~VnVariable() = default;

void VnVariable::copy(const VnVariable& other) {
    if (&other == this) {
        return;
    }
    pid_ = other.pid_;
    name_ = other.name_;
    value_ = other.value_;
    cls_ = other.cls_;
    lastupdate_ = other.lastupdate_;
}

void VnVariable::encode() {
    store(1, pid_);
    store(2, name_);
    store(3, value_);
    store(4, cls_);
    store(5, lastupdate_);
}

void VnVariable::decode() {
    restore(1, pid_);
    restore(2, name_);
    restore(3, value_);
    restore(4, cls_);
    restore(5, lastupdate_);
}

void VnVariable::encodeXML() {
    storeXML("pid", pid_);
    storeXML("name", name_);
    storeXML("value", value_);
    storeXML("cls", cls_);
    storeXML("last_update", lastupdate_);
}

void VnVariable::decodeXML() {
    restoreXML("pid", pid_);
    restoreXML("name", name_);
    restoreXML("value", value_);
    restoreXML("cls", cls_);
    restoreXML("last_update", lastupdate_);
}

VnString VnVariable::fullname() const {
    VnString text("");
    if (cls_ != VnVariableId::kGlobal) {
        text += pid_;
        text += "-";
    }
    text += clsstring();
    text += ".";
    text += name_;
    return text;
}

std::ostream& operator<<(std::ostream& os, const VnVariable& v) {
    return os << v.value();
}
