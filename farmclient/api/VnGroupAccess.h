#pragma once

#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

// One user's rights within one group: permission bits (the permission flag
// table), validity and the time of the last change.
class VnGroupAccess : public VnPack {
public:
    enum { kType = 101 };

    VnGroupAccess() = default;
    VnGroupAccess(const VnGroupAccess& other);
    VnGroupAccess& operator=(const VnGroupAccess& other);
    ~VnGroupAccess() override;

    void copy(const VnGroupAccess& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("group_access"); }

    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    int access() const { return access_; }
    void access(int v) { access_ = v; }
    int valid() const { return valid_; }
    void valid(int v) { valid_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& t) { lastupdate_.copy(t); }

    // "<access>:<group>".
    VnString fullname() const;
    // Reads "<access>:<group>": access from the text before the first ":"
    // (the whole text without one), the group from the text after it.
    void fullname(const VnString& text);

private:
    VnString name_;
    VnString user_;
    int access_ = 0;
    int valid_ = 1;
    VnTime lastupdate_;
};

VN_NAMED_LIST(VnGroupAccessList, VnGroupAccess, 102, "group_access_list");
