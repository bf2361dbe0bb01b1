#include "api/VnAdminResult.h"

namespace {
// The result's own fields use ids 1 to 6, all of them objects; a nested
// object is matched by id and type alone, so the user list needs an id of
// its own.
enum : short { kUserListField = 7 };
}  // namespace

VnAdminResult::VnAdminResult(const VnAdminResult& other) : VnResult(other) {
    userlist_.copy(other.userlist_);
}

VnAdminResult& VnAdminResult::operator=(const VnAdminResult& other) {
    if (this != &other) {
        VnResult::operator=(other);
        userlist_.copy(other.userlist_);
    }
    return *this;
}

VnAdminResult::~VnAdminResult() = default;

void VnAdminResult::copy(const VnAdminResult& other) {
    if (this == &other) {
        return;
    }
    VnResult::copy(other);
    userlist_.copy(other.userlist_);
}

void VnAdminResult::encode() {
    VnResult::encode();
    store(kUserListField, userlist_);
}

void VnAdminResult::decode() {
    VnResult::decode();
    restore(kUserListField, userlist_);
}

void VnAdminResult::encodeXML() {
    VnResult::encodeXML();
    storeXML("user_list", userlist_);
}

void VnAdminResult::decodeXML() {
    VnResult::decodeXML();
    restoreXML("user_list", userlist_);
}
