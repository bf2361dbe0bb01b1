#include "api/VnField.h"

namespace {
enum : short { kValueField = 1, kSignField = 2 };
}

VnField::VnField(const VnField& other) : VnPack(other) {
    copy(other);
}

VnField& VnField::operator=(const VnField& other) {
    copy(other);
    return *this;
}

VnField::~VnField() = default;

void VnField::copy(const VnField& other) {
    if (&other == this) {
        return;
    }
    value_ = other.value_;
    sign_ = other.sign_;
}

bool VnField::isSignChar(char c) {
    switch (c) {
        case '~':
        case '=':
        case '>':
        case '<':
        case '%':
        case '*':
            return true;
        default:
            return false;
    }
}

void VnField::value(const VnString& text) {
    if (text.length() == 0 || !isSignChar(text.value()[0])) {
        value_ = text;
        return;
    }
    // Build both parts first: the text may be this field's own value.
    const VnString sign(text.value(), 1);
    const VnString rest(text.value() + 1, text.length() - 1);
    sign_ = sign;
    value_ = rest;
}

void VnField::encode() {
    store(kValueField, value_);
    store(kSignField, sign_);
}

void VnField::decode() {
    restore(kValueField, value_);
    restore(kSignField, sign_);
}

// The value travels under "name" in the XML form.
void VnField::encodeXML() {
    storeXML("name", value_);
    storeXML("sign", sign_);
}

void VnField::decodeXML() {
    restoreXML("name", value_);
    restoreXML("sign", sign_);
}
