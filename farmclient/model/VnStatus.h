#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// The life-cycle code of a job, an instance or a work item. Bit 0x100 marks
// the active codes; everything else is done. Codes outside the named table
// travel unchanged but read as "none".
class VnStatus : public VnPack {
public:
    enum { kType = 2 };
    enum Code {
        kNone = 0x000,
        kSaved = 0x005,
        kComplete = 0x010,
        kWarning = 0x015,
        kFailed = 0x020,
        kKilled = 0x030,
        kDying = 0x105,
        kExiting = 0x106,
        kRegistering = 0x109,
        kBlocked = 0x110,
        kPaused = 0x125,
        kSuspended = 0x130,
        kPending = 0x140,
        kWaiting = 0x143,
        kBadlogin = 0x145,
        kRunning = 0x150,
    };
    static constexpr int kActiveBit = 0x100;

    VnStatus() = default;
    explicit VnStatus(int code) : code_(code) {}
    explicit VnStatus(const VnString& name) { value(name); }
    VnStatus(const VnStatus& other) : VnPack(other), code_(other.code_) {}
    VnStatus& operator=(const VnStatus& other) {
        code_ = other.code_;
        return *this;
    }
    VnStatus& operator=(const VnString& name) {
        value(name);
        return *this;
    }
    ~VnStatus() override = default;

    void copy(const VnStatus& other) { code_ = other.code_; }
    void copy(const VnString& name) { value(name); }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("status"); }

    void value(int code) { code_ = code; }
    int integervalue() const { return code_; }
    // Exact, case-sensitive name; anything else sets 0.
    void value(const VnString& name);
    VnString value() const;

    // The table's name of a code ("none" for codes without one).
    static const char* name(int code);
    // The code of a name, 0 when it is not one of the table.
    static int code(const VnString& name);

    bool none() const { return code_ == kNone; }
    bool saved() const { return code_ == kSaved; }
    bool complete() const { return code_ == kComplete; }
    bool warning() const { return code_ == kWarning; }
    bool failed() const { return code_ == kFailed; }
    bool killed() const { return code_ == kKilled; }
    bool dying() const { return code_ == kDying; }
    bool exiting() const { return code_ == kExiting; }
    bool registering() const { return code_ == kRegistering; }
    bool blocked() const { return code_ == kBlocked; }
    bool paused() const { return code_ == kPaused; }
    bool suspended() const { return code_ == kSuspended; }
    bool pending() const { return code_ == kPending; }
    bool waiting() const { return code_ == kWaiting; }
    bool badlogin() const { return code_ == kBadlogin; }
    bool running() const { return code_ == kRunning; }

    bool active() const { return (code_ & kActiveBit) != 0; }
    bool done() const { return !active(); }
    bool assigned() const;

    // The status's own name, or one of the group words "done", "active",
    // "assigned".
    bool equals(const VnString& word) const;

private:
    int code_ = kNone;
};

std::ostream& operator<<(std::ostream& os, const VnStatus& s);
VnDebug& operator<<(VnDebug& d, const VnStatus& s);
