#pragma once

#include "core/VnError.h"
#include "core/VnFieldTable.h"
#include "core/VnHostnameList.h"
#include "core/VnPack.h"
#include "model/VnJobIdList.h"
#include "model/VnWorkIdList.h"

// One item of a command result that the supervisor could not act on: the
// jobs, work items or workers it concerns and what went wrong.
class VnFault : public VnPack {
public:
    enum { kType = 187 };

    VnFault() = default;
    VnFault(const VnFault& other);
    VnFault& operator=(const VnFault& other);
    ~VnFault() override = default;

    // Deep copy: the error, then job ids, work ids and host names.
    void copy(const VnFault& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("fault"); }

    VnError& error() { return error_; }
    const VnError& error() const { return error_; }
    VnJobIdList& jobids() { return jobids_; }
    const VnJobIdList& jobids() const { return jobids_; }
    VnWorkIdList& workids() { return workids_; }
    const VnWorkIdList& workids() const { return workids_; }
    VnHostnameList& hostnames() { return hostnames_; }
    const VnHostnameList& hostnames() const { return hostnames_; }

private:
    VnJobIdList jobids_;
    VnWorkIdList workids_;
    VnHostnameList hostnames_;
    VnError error_;
};
