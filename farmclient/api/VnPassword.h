#pragma once

#include "core/VnList.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

// One user's stored password as the supervisor keeps it, travelling only
// inside a supervisor snapshot. The password text wipes its buffers when it
// is dropped.
class VnPassword : public VnPack {
public:
    enum { kType = 182 };

    VnPassword();
    VnPassword(const VnPassword& other);
    VnPassword& operator=(const VnPassword& other);
    ~VnPassword() override;

    void copy(const VnPassword& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("password"); }

    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    const VnString& domain() const { return domain_; }
    void domain(const VnString& v) { domain_ = v; }
    const VnString& password() const { return password_; }
    void password(const VnString& v);
    int verified() const { return verified_; }
    void verified(int v) { verified_ = v; }
    int valid() const { return valid_; }
    void valid(int v) { valid_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& t) { lastupdate_.copy(t); }

private:
    VnString user_;
    VnString domain_;
    VnString password_;
    int verified_ = 0;
    int valid_ = 0;
    VnTime lastupdate_;
};

VN_NAMED_LIST(VnPasswordList, VnPassword, 183, "password_list");
