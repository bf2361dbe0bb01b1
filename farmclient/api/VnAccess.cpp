#include "api/VnAccess.h"

VnAccess::VnAccess() {
    password_.secure(1);
}

VnAccess::VnAccess(const VnAccess& other) : VnPack(other) {
    password_.secure(1);
    copy(other);
}

VnAccess& VnAccess::operator=(const VnAccess& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnAccess::~VnAccess() = default;

void VnAccess::copy(const VnAccess& other) {
    if (this == &other) {
        return;
    }
    name_ = other.name_;
    groups_ = other.groups_;
    sudoJobFilter_ = other.sudoJobFilter_;
    sudoUserFilter_ = other.sudoUserFilter_;
    access_ = other.access_;
    valid_ = other.valid_;
    lastupdate_.copy(other.lastupdate_);
    groupAccess_.copy(other.groupAccess_);
}

void VnAccess::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

void VnAccess::encode() {
    store(5, groups_);
    store(8, sudoJobFilter_);
    store(6, sudoUserFilter_);
    store(1, name_);
    store(2, access_);
    store(7, groupAccess_);
    store(9, lastupdate_);
    store(8, valid_);
}

void VnAccess::decode() {
    restore(5, groups_);
    restore(8, sudoJobFilter_);
    restore(6, sudoUserFilter_);
    restore(1, name_);
    restore(2, access_);
    restore(7, groupAccess_);
    restore(9, lastupdate_);
    restore(8, valid_);
}

void VnAccess::encodeXML() {
    storeXML("groups", groups_);
    storeXML("sudo_job_filter", sudoJobFilter_);
    storeXML("sudo_user_filter", sudoUserFilter_);
    storeXML("name", name_);
    storeXML("access", access_);
    storeXML("group_access", groupAccess_);
    storeXML("lastupdate", lastupdate_);
    storeXML("valid", valid_);
}

void VnAccess::decodeXML() {
    restoreXML("groups", groups_);
    restoreXML("sudo_job_filter", sudoJobFilter_);
    restoreXML("sudo_user_filter", sudoUserFilter_);
    restoreXML("name", name_);
    restoreXML("access", access_);
    restoreXML("group_access", groupAccess_);
    restoreXML("lastupdate", lastupdate_);
    restoreXML("valid", valid_);
}
