#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// Counts of instances or work items by status. Codes without a count of
// their own (none, saved, dying, exiting, registering, paused and unnamed
// codes) are counted as unknown.
class VnStatusTally : public VnPack {
public:
    enum { kType = 32 };

    VnStatusTally() = default;
    VnStatusTally(const VnStatusTally& other) : VnPack(other) { copy(other); }
    VnStatusTally& operator=(const VnStatusTally& other) {
        copy(other);
        return *this;
    }
    ~VnStatusTally() override = default;

    void copy(const VnStatusTally& other);
    void clear();

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h): the counts
    // in wire order, ids 0 to 10.
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("status_tally"); }

    int complete() const { return complete_; }
    void complete(int n) { complete_ = n; }
    int failed() const { return failed_; }
    void failed(int n) { failed_ = n; }
    int killed() const { return killed_; }
    void killed(int n) { killed_ = n; }
    int blocked() const { return blocked_; }
    void blocked(int n) { blocked_ = n; }
    int waiting() const { return waiting_; }
    void waiting(int n) { waiting_ = n; }
    int suspended() const { return suspended_; }
    void suspended(int n) { suspended_ = n; }
    int pending() const { return pending_; }
    void pending(int n) { pending_ = n; }
    int running() const { return running_; }
    void running(int n) { running_ = n; }
    int unknown() const { return unknown_; }
    void unknown(int n) { unknown_ = n; }
    int warning() const { return warning_; }
    void warning(int n) { warning_ = n; }
    int badlogin() const { return badlogin_; }
    void badlogin(int n) { badlogin_ = n; }

    void add(int code, int n);
    int get(int code) const;
    void add(const VnStatusTally& other);

    int done() const { return failed_ + complete_ + killed_ + warning_; }
    int active() const { return waiting_ + blocked_ + suspended_ + pending_ + running_; }
    int assigned() const { return suspended_ + waiting_ + running_; }
    int total() const;

    // Eleven decimal counts in wire order joined by single spaces.
    VnString convert() const;
    void revert(const VnString& text);

private:
    int* slot(int code);

    // Count i (0 to 10) in wire order, which is also the order of the text
    // form: row i of the table.
    static constexpr int kCounts = 11;
    int* wire(int i) { return static_cast<int*>(fields().field(i).write(*this)); }
    const int* wire(int i) const { return static_cast<const int*>(fields().field(i).read(*this)); }

    int complete_ = 0;
    int failed_ = 0;
    int killed_ = 0;
    int blocked_ = 0;
    int waiting_ = 0;
    int suspended_ = 0;
    int pending_ = 0;
    int running_ = 0;
    int unknown_ = 0;
    int warning_ = 0;
    int badlogin_ = 0;
};
