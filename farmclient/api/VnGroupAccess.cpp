#include "api/VnGroupAccess.h"

#include <cstring>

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
    name_ = other.name_;
    user_ = other.user_;
    access_ = other.access_;
    valid_ = other.valid_;
    lastupdate_.copy(other.lastupdate_);
}

void VnGroupAccess::encode() {
    store(5, user_);
    store(1, name_);
    store(2, access_);
    store(3, valid_);
    store(4, lastupdate_);
}

void VnGroupAccess::decode() {
    restore(5, user_);
    restore(1, name_);
    restore(2, access_);
    restore(3, valid_);
    restore(4, lastupdate_);
}

void VnGroupAccess::encodeXML() {
    storeXML("user", user_);
    storeXML("name", name_);
    storeXML("access", access_);
    storeXML("valid", valid_);
    storeXML("lastupdate", lastupdate_);
}

void VnGroupAccess::decodeXML() {
    restoreXML("user", user_);
    restoreXML("name", name_);
    restoreXML("access", access_);
    restoreXML("valid", valid_);
    restoreXML("lastupdate", lastupdate_);
}

VnString VnGroupAccess::fullname() const {
    VnString text(access_);
    text += ':';
    text += name_;
    return text;
}

void VnGroupAccess::fullname(const VnString& text) {
    const char* begin = text.value();
    const int n = text.length();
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
