#include "api/VnAdminOrder.h"

namespace {
enum : short {
    kValueField = 2,
    kUserNameField = 3,
    kUserDomainField = 4,
    kUserListField = 5,
    kMethodField = 6,
    kGroupField = 7,
    kConfigField = 8,
    kPasswordField = 9,
    kWorkersField = 10,
};
}  // namespace

VnAdminOrder::VnAdminOrder() {
    password_.secure(1);
}

VnAdminOrder::VnAdminOrder(const VnAdminOrder& other) : VnOrder(other) {
    password_.secure(1);
    copy(other);
}

VnAdminOrder& VnAdminOrder::operator=(const VnAdminOrder& other) {
    if (this != &other) {
        VnOrder::operator=(other);
        copy(other);
    }
    return *this;
}

VnAdminOrder::~VnAdminOrder() = default;

void VnAdminOrder::copy(const VnAdminOrder& other) {
    if (this == &other) {
        return;
    }
    VnOrder::copy(other);
    value_ = other.value_;
    username_ = other.username_;
    userdomain_ = other.userdomain_;
    userlist_.copy(other.userlist_);
    method_ = other.method_;
    group_ = other.group_;
    config_.copy(other.config_);
    password(other.password_);
    workers_.copy(other.workers_);
}

void VnAdminOrder::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

void VnAdminOrder::workers(const VnStringList& names) {
    workers_.copy(names);
}

void VnAdminOrder::encode() {
    VnOrder::encode();
    store(kValueField, value_);
    store(kUserNameField, username_);
    store(kUserDomainField, userdomain_);
    store(kUserListField, userlist_);
    store(kMethodField, method_);
    store(kGroupField, group_);
    store(kConfigField, config_);
    store(kPasswordField, password_);
    store(kWorkersField, workers_);
}

void VnAdminOrder::decode() {
    VnOrder::decode();
    restore(kValueField, value_);
    restore(kUserNameField, username_);
    restore(kUserDomainField, userdomain_);
    restore(kUserListField, userlist_);
    restore(kMethodField, method_);
    restore(kGroupField, group_);
    restore(kConfigField, config_);
    restore(kPasswordField, password_);
    restore(kWorkersField, workers_);
}

void VnAdminOrder::encodeXML() {
    VnOrder::encodeXML();
    storeXML("value", value_);
    storeXML("user_name", username_);
    storeXML("user_domain", userdomain_);
    storeXML("user_list", userlist_);
    storeXML("method", method_);
    storeXML("group", group_);
    storeXML("config", config_);
    storeXML("password", password_);
    storeXML("workers", workers_);
}

void VnAdminOrder::decodeXML() {
    VnOrder::decodeXML();
    restoreXML("value", value_);
    restoreXML("user_name", username_);
    restoreXML("user_domain", userdomain_);
    restoreXML("user_list", userlist_);
    restoreXML("method", method_);
    restoreXML("group", group_);
    restoreXML("config", config_);
    restoreXML("password", password_);
    restoreXML("workers", workers_);
}
