/*
 * Holds one set of load figures as plain integers beside the hardware address of the worker they
 * belong to. The setters store what they are given without a check, and the field table carries
 * the same members in the binary and XML forms.
 */
#pragma once

#include "core/VnMacAddress.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// One worker's load, memory and swap figures, carried as the worker sends
// them (neither scaled nor interpreted).
class VnHostStats : public VnPack {
public:
    enum { kType = 181 };

    VnHostStats() = default;
    // VnPack(other) copies only the base part, so copy() has to fill the members, which start at
    // their defaults.
    VnHostStats(const VnHostStats& other) : VnPack(other) { copy(other); }
    VnHostStats& operator=(const VnHostStats& other) {
        copy(other);
        return *this;
    }
    ~VnHostStats() override;
    void copy(const VnHostStats& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("host_stats"); }

    const VnMacAddress& macaddress() const { return macaddress_; }
    void macaddress(const VnMacAddress& v) { macaddress_ = v; }
    int user_load() const { return user_load_; }
    void user_load(int v) { user_load_ = v; }
    int system_load() const { return system_load_; }
    void system_load(int v) { system_load_ = v; }
    int user_memory() const { return user_memory_; }
    void user_memory(int v) { user_memory_ = v; }
    int system_memory() const { return system_memory_; }
    void system_memory(int v) { system_memory_ = v; }
    int user_swap() const { return user_swap_; }
    void user_swap(int v) { user_swap_ = v; }
    int system_swap() const { return system_swap_; }
    void system_swap(int v) { system_swap_ = v; }

private:
    VnMacAddress macaddress_;
    // A figure is 0 until it is set or decoded, so 0 alone does not show that a value was
    // received.
    int user_load_ = 0;
    int system_load_ = 0;
    int user_memory_ = 0;
    int system_memory_ = 0;
    int user_swap_ = 0;
    int system_swap_ = 0;
};
