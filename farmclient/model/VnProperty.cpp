/*
 * Holds a named host or global value and converts it to and from "class.name=value" text. The
 * value is either plain text or the output of a monitor that the property owns; refresh() brings
 * value_ up to date from it. fullname() writes and reads the text form, and the reading side sets
 * class and name before it looks at the value.
 */
#include "model/VnProperty.h"

#include "config/VnExpression.h"
#include "core/VnFieldTable.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"
#include "model/VnResource.h"
#include "model/VnValue.h"

VnProperty::VnProperty() = default;

VnProperty::VnProperty(int cls, const VnString& name, const VnString& value)
    : cls_(cls), name_(name), value_(value) {}

VnProperty::VnProperty(const VnString& text) {
    fullname(text);
}

VnProperty::VnProperty(const VnProperty& other) : VnPack(other) {
    copy(other);
}

VnProperty& VnProperty::operator=(const VnProperty& other) {
    copy(other);
    return *this;
}

VnProperty& VnProperty::operator=(const VnString& value) {
    value_ = value;
    return *this;
}

VnProperty::~VnProperty() = default;

void VnProperty::copy(const VnProperty& other) {
    copyFields(other);
}

// The value goes first on the wire, before the name.
const VnFieldTable& VnProperty::fields() {
    // monitor_ has no row, so the table carries the last text of a monitor but not the monitor
    // itself.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnProperty, 2, value_, "value"),
                                     VN_FIELD(VnProperty, 1, name_, "name"),
                                     VN_FIELD(VnProperty, 3, cls_, "cls"),
                                 });
    return table;
}

void VnProperty::value(VnValue* monitor) {
    // Takes ownership and frees an earlier monitor; the refresh with no variables then gives
    // value_ a first text at once.
    monitor_.reset(monitor);
    VnStringHash none;
    refresh(none);
}

bool VnProperty::refresh(VnStringHash& variables) {
    if (!monitor_) {
        return false;
    }
    monitor_->refresh(variables);
    // An unchanged text returns false, so a caller can act on real changes alone.
    if (monitor_->value() == value_) {
        return false;
    }
    value_ = monitor_->value();
    return true;
}

VnString VnProperty::clsstring() const {
    switch (cls_) {
        case kHost:
            return VnString("host");
        case kGlobal:
            return VnString("global");
        default:
            return VnString("unknown");
    }
}

void VnProperty::clsstring(const VnString& text) {
    if (text == VnString("host")) {
        cls_ = kHost;
    } else if (text == VnString("global")) {
        cls_ = kGlobal;
    } else {
        cls_ = kUnknown;
    }
}

VnString VnProperty::resname() const {
    return clsstring() + "." + name_;
}

void VnProperty::resname(const VnString& text) {
    VnString c;
    VnString n;
    VnResource::splitname(text, c, n);
    clsstring(c);
    name_ = n;
}

VnString VnProperty::simplename() const {
    VnString text = resname();
    text += "=";
    // Quotes keep a value with spaces in one piece: host.os='a b'.
    if (value_.hasspace()) {
        text += "'";
        text += value_;
        text += "'";
    } else {
        text += value_;
    }
    return text;
}

VnString VnProperty::fullname() const {
    if (!monitor_) {
        return simplename();
    }
    VnString text = resname();
    text += "=";
    text += VnResource::monitortext(*monitor_);
    return text;
}

void VnProperty::fullname(const VnString& text) {
    VnString left;
    VnString right;
    // Text that does not split leaves the property as it was.
    if (!VnExpression::splitequal(text, left, right)) {
        return;
    }
    resname(left);
    // A monitor is tried first and accepted for any class; plain text below needs a known class,
    // and only its first token is kept.
    if (VnValue* monitor = parsevalue(right)) {
        value(monitor);
        return;
    }
    VnStringList tokens;
    VnExpression::valuetokenize(right, tokens);
    if (tokens.length() > 0 && (cls_ == kHost || cls_ == kGlobal)) {
        value_ = *tokens.get(0);
    }
}

std::ostream& operator<<(std::ostream& os, const VnProperty& p) {
    return os << p.fullname();
}
