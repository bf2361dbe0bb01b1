/*
 * Copies and replaces a stored password so that the old text is wiped and the new one is marked
 * secure. The constructors mark password_ before anything is put into it; copy() and password()
 * then wipe, assign and mark again.
 */
#include "api/VnPassword.h"

#include "core/VnFieldTable.h"

VnPassword::VnPassword() {
    password_.secure(1);
}

VnPassword::VnPassword(const VnPassword& other) : VnPack(other) {
    password_.secure(1);
    copy(other);
}

VnPassword& VnPassword::operator=(const VnPassword& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnPassword::~VnPassword() = default;

// Written out member by member because the text has to go through password(); a new member needs a
// line here as well as a row in fields().
void VnPassword::copy(const VnPassword& other) {
    // Without this test, copying an object to itself would wipe the text before it is read.
    if (this == &other) {
        return;
    }
    user_ = other.user_;
    domain_ = other.domain_;
    password(other.password_);
    verified_ = other.verified_;
    valid_ = other.valid_;
    lastupdate_.copy(other.lastupdate_);
}

// The argument must not be password_ itself, since the wipe comes before the assignment.
void VnPassword::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

const VnFieldTable& VnPassword::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnPassword, 1, user_, "user"),
                                     VN_FIELD(VnPassword, 2, domain_, "domain"),
                                     VN_FIELD(VnPassword, 3, password_, "password"),
                                     VN_FIELD(VnPassword, 4, verified_, "verified"),
                                     VN_FIELD(VnPassword, 5, valid_, "valid"),
                                     VN_FIELD(VnPassword, 6, lastupdate_, "lastupdate"),
                                 });
    return table;
}
