/*
 * Copies an administrative order and describes its fields on top of those of the base order.
 * Copying takes two steps: the table-driven copy moves the plain group, base fields included, and
 * password() then replaces the secret. Construction, assignment and copy() all lead to that one
 * path.
 */
#include "api/VnAdminOrder.h"

#include "core/VnSubFieldTable.h"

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

// Copy groups: the password is copied by password(), which wipes the old one
// and keeps the copy secure.
enum { kPlainCopy = 0, kPasswordCopy = 1 };
}  // namespace

VnAdminOrder::VnAdminOrder() {
    password_.secure(1);
}

// The base is default-constructed; its fields arrive through copy(), as this table begins with the
// base's entries.
VnAdminOrder::VnAdminOrder(const VnAdminOrder& other) : VnOrder() {
    password_.secure(1);
    copy(other);
}

VnAdminOrder& VnAdminOrder::operator=(const VnAdminOrder& other) {
    copy(other);
    return *this;
}

VnAdminOrder::~VnAdminOrder() = default;

void VnAdminOrder::copy(const VnAdminOrder& other) {
    // Needed for more than speed: password() wipes the old text before reading the new one, so a
    // self-copy would lose it. Assignment relies on this test too.
    if (this == &other) {
        return;
    }
    copyFields(other, kPlainCopy);
    password(other.password_);
}

void VnAdminOrder::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

void VnAdminOrder::workers(const VnStringList& names) {
    workers_.copy(names);
}

const VnFieldTable& VnAdminOrder::fields() {
    static const VnFieldTable& table = *new VnFieldTable(vnSubFieldTable(
        kType, VnOrder::fields(), VN_FIELD(VnAdminOrder, kValueField, value_, "value"),
        VN_FIELD(VnAdminOrder, kUserNameField, username_, "user_name"),
        VN_FIELD(VnAdminOrder, kUserDomainField, userdomain_, "user_domain"),
        VN_FIELD(VnAdminOrder, kUserListField, userlist_, "user_list"),
        VN_FIELD(VnAdminOrder, kMethodField, method_, "method"),
        VN_FIELD(VnAdminOrder, kGroupField, group_, "group"),
        VN_FIELD(VnAdminOrder, kConfigField, config_, "config"),
        VN_FIELD(VnAdminOrder, kPasswordField, password_, "password").group(kPasswordCopy),
        VN_FIELD(VnAdminOrder, kWorkersField, workers_, "workers")));
    return table;
}
