#pragma once

#include "api/VnFilterList.h"
#include "core/VnPack.h"
#include "model/VnJobIdList.h"
#include "model/VnVariableIdList.h"

// A request on farm variables: the filters and job ids that select them, the
// variable ids, whether restrictions apply and how many to return. The
// library decodes it; no API function sends one.
class VnOperation : public VnPack {
public:
    enum { kType = 132 };

    VnOperation() = default;
    VnOperation(const VnOperation& other);
    VnOperation& operator=(const VnOperation& other);
    ~VnOperation() override;

    // Deep copy of every member.
    void copy(const VnOperation& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("operation_id_list"); }

    VnFilterList& filters() { return filters_; }
    VnJobIdList& jobids() { return jobids_; }
    VnVariableIdList& variableids() { return variableids_; }
    int limit() const { return limit_; }
    void limit(int v) { limit_ = v; }
    unsigned char restrictions() const { return restrictions_; }
    void restrictions(unsigned char v) { restrictions_ = v; }

private:
    VnFilterList filters_;
    VnJobIdList jobids_;
    VnVariableIdList variableids_;
    unsigned char restrictions_ = 1;
    int limit_ = 0;
};
