#pragma once

#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnState.h"

// A supervisor as the farm lists it: name, address and state, the farm
// domain and region it serves, and when it last synchronised.
class VnSupe : public VnPack {
public:
    enum { kType = 172 };

    VnSupe() = default;
    VnSupe(const VnSupe& other);
    VnSupe& operator=(const VnSupe& other);
    ~VnSupe() override = default;

    void copy(const VnSupe& other);
    // A supervisor record has nothing to reset: the fields are left as they are.
    void clear() {}

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("supe"); }

    const VnString& name() const { return name_; }
    void name(const VnString& name) { name_ = name; }
    const VnString& domain() const { return domain_; }
    void domain(const VnString& domain) { domain_ = domain; }
    const VnString& region() const { return region_; }
    void region(const VnString& region) { region_ = region; }
    const VnState& state() const { return state_; }
    void state(const VnState& state) { state_ = state; }
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& address) { address_ = address; }
    int flags() const { return flags_; }
    void flags(int flags) { flags_ = flags; }
    int id() const { return id_; }
    void id(int id) { id_ = id; }
    int total() const { return total_; }
    void total(int total) { total_ = total; }
    const VnTime& lastsync() const { return lastsync_; }
    void lastsync(const VnTime& when) { lastsync_ = when; }

private:
    VnString name_;
    VnString domain_;
    VnString region_;
    VnState state_;
    VnAddress address_;
    int flags_ = 0;
    int id_ = -1;
    int total_ = 0;
    VnTime lastsync_;
};
