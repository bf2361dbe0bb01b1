#pragma once

#include "api/VnFilterList.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnStringList.h"
#include "model/VnCallbackIdList.h"
#include "model/VnJobIdList.h"
#include "model/VnWorkIdList.h"

// One action that a client asks the supervisor to take on existing jobs,
// work items or callbacks: the targets (by filters, ids or group names) and
// the action code. Log, history and statistics requests use it to select
// what they read.
class VnCommand : public VnPack {
public:
    enum { kType = 30 };

    VnCommand() = default;
    explicit VnCommand(int action) : action_(action) {}
    VnCommand(const VnCommand& other);
    VnCommand& operator=(const VnCommand& other);
    ~VnCommand() override = default;

    // Deep copy: filters, job ids, work ids, callback ids and groups, then
    // the scalars.
    void copy(const VnCommand& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("command"); }

    // The command owns what the caller pushes into these lists.
    VnFilterList& filters() { return filters_; }
    const VnFilterList& filters() const { return filters_; }
    VnJobIdList& jobids() { return jobids_; }
    const VnJobIdList& jobids() const { return jobids_; }
    VnWorkIdList& workids() { return workids_; }
    const VnWorkIdList& workids() const { return workids_; }
    VnCallbackIdList& callbackids() { return callbackids_; }
    const VnCallbackIdList& callbackids() const { return callbackids_; }
    VnStringList& groups() { return groups_; }
    const VnStringList& groups() const { return groups_; }

    int action() const { return action_; }
    void action(int v) { action_ = v; }
    int limit() const { return limit_; }
    void limit(int v) { limit_ = v; }
    unsigned char restrictions() const { return restrictions_; }
    void restrictions(unsigned char v) { restrictions_ = v; }
    unsigned char background() const { return background_; }
    void background(unsigned char v) { background_ = v; }

private:
    VnFilterList filters_;
    VnJobIdList jobids_;
    VnWorkIdList workids_;
    VnCallbackIdList callbackids_;
    VnStringList groups_;
    unsigned char restrictions_ = 1;
    unsigned char background_ = 1;
    int limit_ = 0;
    int action_ = 0;
};
