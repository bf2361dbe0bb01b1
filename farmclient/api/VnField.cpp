/*
 * Keeps a value together with its comparison sign, and splits the sign off a text that begins with
 * one.
 */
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
    copyFields(other);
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

// At most one character is split off: ">10" gives sign ">" and value "10", while "10" replaces the
// value and leaves sign_ alone. A lone "=" gives sign "=" and an empty value.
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

// The value travels under "name" in the XML form.
const VnFieldTable& VnField::fields() {
    // The table is built on first use and not deleted, so the reference stays valid until the
    // process ends.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnField, kValueField, value_, "name"),
                                     VN_FIELD(VnField, kSignField, sign_, "sign"),
                                 });
    return table;
}
