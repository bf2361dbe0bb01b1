#pragma once

#include "api/VnFilterList.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// An order to workers that goes through the supervisor (shut down, reboot,
// lock, queue): the filters that select the workers, the lock text of a lock
// order and the action code.
class VnOrder : public VnPack {
public:
    enum { kType = 169 };

    VnOrder() = default;
    explicit VnOrder(int action) : action_(action) {}
    VnOrder(const VnOrder& other);
    VnOrder& operator=(const VnOrder& other);
    ~VnOrder() override = default;

    // Replaces the filters by copies of the other's, copies lock and action.
    void copy(const VnOrder& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("order"); }

    // The order owns what the caller pushes into it.
    VnFilterList& filters() { return filters_; }
    const VnFilterList& filters() const { return filters_; }
    const VnString& lock() const { return lock_; }
    void lock(const VnString& text) { lock_ = text; }
    int action() const { return action_; }
    void action(int v) { action_ = v; }

private:
    VnFilterList filters_;
    VnString lock_;
    int action_ = 0;
};
