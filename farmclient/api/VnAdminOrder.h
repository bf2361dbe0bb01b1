#pragma once

#include "api/VnOrder.h"
#include "config/VnConfig.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

// An administrative order: the worker order's filters, lock text and action,
// then a value, the user (name and domain) and user list it concerns, the
// method and group of a rights change, worker configurations, an encrypted
// password and a worker list.
//
// Ids 2 and 3 repeat the order's lock text (string) and action (int32) with
// the other field type: value is int32 field 2 and the user name string
// field 3, told apart from the base's fields by their types.
class VnAdminOrder : public VnOrder {
public:
    enum { kType = 189 };

    VnAdminOrder();
    VnAdminOrder(const VnAdminOrder& other);
    VnAdminOrder& operator=(const VnAdminOrder& other);
    ~VnAdminOrder() override;

    void copy(const VnAdminOrder& other);

    int type() const override { return kType; }
    // The wire fields: the order's, then this order's own (see
    // VnSubFieldTable.h); the order's four forms walk this table.
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("admin_order"); }

    int value() const { return value_; }
    void value(int v) { value_ = v; }
    const VnString& username() const { return username_; }
    void username(const VnString& v) { username_ = v; }
    const VnString& userdomain() const { return userdomain_; }
    void userdomain(const VnString& v) { userdomain_ = v; }
    const VnString& method() const { return method_; }
    void method(const VnString& v) { method_ = v; }
    const VnString& group() const { return group_; }
    void group(const VnString& v) { group_ = v; }
    // The password as it travels: encrypted for the supervisor, never plain.
    const VnString& password() const { return password_; }
    void password(const VnString& v);
    VnStringList& userlist() { return userlist_; }
    const VnStringList& userlist() const { return userlist_; }
    VnStringList& workers() { return workers_; }
    const VnStringList& workers() const { return workers_; }
    // Replaces the worker list by copies of the given texts.
    void workers(const VnStringList& names);
    VnConfigHash& config() { return config_; }
    const VnConfigHash& config() const { return config_; }

private:
    int value_ = 0;
    VnString username_;
    VnString userdomain_;
    VnStringList userlist_;
    VnString method_;
    VnString group_;
    VnConfigHash config_;
    VnString password_;
    VnStringList workers_;
};
