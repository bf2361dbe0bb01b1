#include "api/VnPassword.h"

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

void VnPassword::copy(const VnPassword& other) {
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

void VnPassword::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

void VnPassword::encode() {
    store(1, user_);
    store(2, domain_);
    store(3, password_);
    store(4, verified_);
    store(5, valid_);
    store(6, lastupdate_);
}

void VnPassword::decode() {
    restore(1, user_);
    restore(2, domain_);
    restore(3, password_);
    restore(4, verified_);
    restore(5, valid_);
    restore(6, lastupdate_);
}

void VnPassword::encodeXML() {
    storeXML("user", user_);
    storeXML("domain", domain_);
    storeXML("password", password_);
    storeXML("verified", verified_);
    storeXML("valid", valid_);
    storeXML("lastupdate", lastupdate_);
}

void VnPassword::decodeXML() {
    restoreXML("user", user_);
    restoreXML("domain", domain_);
    restoreXML("password", password_);
    restoreXML("verified", verified_);
    restoreXML("valid", valid_);
    restoreXML("lastupdate", lastupdate_);
}
