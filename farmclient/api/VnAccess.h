#pragma once

#include "api/VnGroupAccess.h"
#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

// One farm user's rights: permission bits (the permission flag table), the
// groups, the filters of delegated rights and the rights per group.
//
// The password is local to this process: it is never written, read or
// copied, and it wipes its buffer when it is dropped.
//
// Field 8 carries two members: the sudo job filter as a string and the valid
// flag as an int32; a reader tells them apart by the field type.
class VnAccess : public VnPack {
public:
    enum { kType = 95 };

    VnAccess();
    VnAccess(const VnAccess& other);
    VnAccess& operator=(const VnAccess& other);
    ~VnAccess() override;

    // Copies every member but the password; the group rights become new
    // copies of the other's entries.
    void copy(const VnAccess& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("access"); }

    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    const VnString& password() const { return password_; }
    void password(const VnString& v);
    const VnString& groups() const { return groups_; }
    void groups(const VnString& v) { groups_ = v; }
    const VnString& sudojobfilter() const { return sudoJobFilter_; }
    void sudojobfilter(const VnString& v) { sudoJobFilter_ = v; }
    const VnString& sudouserfilter() const { return sudoUserFilter_; }
    void sudouserfilter(const VnString& v) { sudoUserFilter_ = v; }
    int access() const { return access_; }
    void access(int v) { access_ = v; }
    int valid() const { return valid_; }
    void valid(int v) { valid_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& t) { lastupdate_.copy(t); }
    VnGroupAccessList& groupaccess() { return groupAccess_; }
    const VnGroupAccessList& groupaccess() const { return groupAccess_; }

private:
    VnString name_;
    VnString password_;
    VnString groups_;
    VnString sudoJobFilter_;
    VnString sudoUserFilter_;
    int access_ = 0;
    // A new record is valid, like a new group right.
    int valid_ = 1;
    VnTime lastupdate_;
    VnGroupAccessList groupAccess_;
};

VN_NAMED_LIST(VnAccessList, VnAccess, 96, "access_list");
