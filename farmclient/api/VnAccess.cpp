/*
 * Copies a user's rights record and describes its fields. One table names the members that
 * copyFields handles, and the password is kept out of copies by having no entry there; a new
 * member needs an entry to be copied.
 */
#include "api/VnAccess.h"

#include "core/VnFieldTable.h"

VnAccess::VnAccess() {
    password_.secure(1);
}

// The new record starts with an empty password, marked secure before anything can be stored in it.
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
    copyFields(other);
}

// The old text is wiped before v is read, so v must not refer to this record's own password.
void VnAccess::password(const VnString& v) {
    password_.wipe();
    password_ = v;
    password_.secure(1);
}

const VnFieldTable& VnAccess::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnAccess, 5, groups_, "groups"),
                                     VN_FIELD(VnAccess, 8, sudoJobFilter_, "sudo_job_filter"),
                                     VN_FIELD(VnAccess, 6, sudoUserFilter_, "sudo_user_filter"),
                                     VN_FIELD(VnAccess, 1, name_, "name"),
                                     VN_FIELD(VnAccess, 2, access_, "access"),
                                     VN_FIELD(VnAccess, 7, groupAccess_, "group_access"),
                                     VN_FIELD(VnAccess, 9, lastupdate_, "lastupdate"),
                                     VN_FIELD(VnAccess, 8, valid_, "valid"),
                                 });
    return table;
}
