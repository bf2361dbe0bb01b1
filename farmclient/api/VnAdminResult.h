#pragma once

#include "api/VnResult.h"
#include "core/VnStringList.h"

// The supervisor's account of an administrative order: the result's lists
// and error, then the users it concerned (object field 7, after every field
// of the result).
class VnAdminResult : public VnResult {
public:
    enum { kType = 190 };

    VnAdminResult() = default;
    VnAdminResult(const VnAdminResult& other);
    VnAdminResult& operator=(const VnAdminResult& other);
    ~VnAdminResult() override;

    void copy(const VnAdminResult& other);

    int type() const override { return kType; }
    // The wire fields: the result's, then this result's own (see
    // VnSubFieldTable.h); the result's four forms walk this table.
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("admin_result"); }

    VnStringList& userlist() { return userlist_; }
    const VnStringList& userlist() const { return userlist_; }

private:
    VnStringList userlist_;
};
