/*
 * Carries a user's rights in a group by way of a field table, and converts the access number and
 * group name to and from one text. The two fullname() methods are the halves of that conversion;
 * the reading one leaves user, validity and time untouched.
 */
#include "api/VnGroupAccess.h"

#include <cstring>

#include "core/VnFieldTable.h"

VnGroupAccess::VnGroupAccess(const VnGroupAccess& other) : VnPack(other) {
    copy(other);
}

VnGroupAccess& VnGroupAccess::operator=(const VnGroupAccess& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnGroupAccess::~VnGroupAccess() = default;

void VnGroupAccess::copy(const VnGroupAccess& other) {
    copyFields(other);
}

const VnFieldTable& VnGroupAccess::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnGroupAccess, 5, user_, "user"),
                                     VN_FIELD(VnGroupAccess, 1, name_, "name"),
                                     VN_FIELD(VnGroupAccess, 2, access_, "access"),
                                     VN_FIELD(VnGroupAccess, 3, valid_, "valid"),
                                     VN_FIELD(VnGroupAccess, 4, lastupdate_, "lastupdate"),
                                 });
    return table;
}

VnString VnGroupAccess::fullname() const {
    VnString text(access_);
    text += ':';
    text += name_;
    return text;
}

// "6:art:x" gives access 6 and name "art:x", because the first colon ends the number and later
// ones belong to the name. "6:" gives an empty name.
void VnGroupAccess::fullname(const VnString& text) {
    const char* begin = text.value();
    const int n = text.length();
    // The search is bounded by the length, so an empty text finds no colon and takes the branch
    // below.
    const void* colon = std::memchr(begin, ':', static_cast<size_t>(n));
    if (colon == nullptr) {
        access_ = text.integervalue();
        name_.clear();
        return;
    }
    const int at = static_cast<int>(static_cast<const char*>(colon) - begin);
    access_ = VnString(begin, at).integervalue();
    name_ = VnString(begin + at + 1, n - at - 1);
}
