#pragma once

#include "api/VnFaultList.h"
#include "core/VnError.h"
#include "core/VnFieldTable.h"
#include "core/VnHostnameList.h"
#include "core/VnPack.h"
#include "model/VnCallbackIdList.h"
#include "model/VnJobIdList.h"
#include "model/VnWorkIdList.h"

// The supervisor's account of one command or worker order: what the action
// reached, what it could not be applied to, and the error of the whole action.
class VnResult : public VnPack {
public:
    enum { kType = 188 };

    VnResult() = default;
    VnResult(const VnResult& other);
    VnResult& operator=(const VnResult& other);
    ~VnResult() override = default;

    // Deep copy of every list and the error.
    void copy(const VnResult& other);
    // Takes over the other's records without copying them: each own list is
    // cleared, then receives the other's elements, and the other's lists are
    // left empty without deleting anything. The error is copied; the other
    // keeps its own.
    void steal(VnResult& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("result"); }

    VnFaultList& faults() { return faults_; }
    const VnFaultList& faults() const { return faults_; }
    VnJobIdList& jobids() { return jobids_; }
    const VnJobIdList& jobids() const { return jobids_; }
    VnWorkIdList& workids() { return workids_; }
    const VnWorkIdList& workids() const { return workids_; }
    VnCallbackIdList& callbackids() { return callbackids_; }
    const VnCallbackIdList& callbackids() const { return callbackids_; }
    VnHostnameList& hostnames() { return hostnames_; }
    const VnHostnameList& hostnames() const { return hostnames_; }
    VnError& error() { return error_; }
    const VnError& error() const { return error_; }

private:
    VnHostnameList hostnames_;
    VnFaultList faults_;
    VnJobIdList jobids_;
    VnWorkIdList workids_;
    VnCallbackIdList callbackids_;
    VnError error_;
};
