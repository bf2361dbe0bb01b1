/*
 * Holds a worker's state as one integer code that can be set from a number, a name or another
 * state. Setting by number stores the code as given, while setting by name looks the word up and
 * ends in kNone when it is unknown. The field table exposes the code for packing.
 */
#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// The state of a worker: 1 active, 2 panic, 3 registering, 257 down; every
// other code reads as "none".
class VnState : public VnPack {
public:
    enum { kType = 8 };
    enum Code { kNone = 0, kActive = 1, kPanic = 2, kRegistering = 3, kDown = 257 };

    VnState() = default;
    explicit VnState(int code) : code_(code) {}
    explicit VnState(const VnString& name) { value(name); }
    VnState(const VnState& other) : VnPack(other), code_(other.code_) {}
    // Only the code is assigned; the VnPack base is left alone.
    VnState& operator=(const VnState& other) {
        code_ = other.code_;
        return *this;
    }
    VnState& operator=(const VnString& name) {
        value(name);
        return *this;
    }
    ~VnState() override = default;

    void copy(const VnState& other) { code_ = other.code_; }
    void copy(const VnString& name) { value(name); }

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("state"); }

    // No range check: 42 is kept and returned by integervalue(), though its name reads "none".
    void value(int code) { code_ = code; }
    int integervalue() const { return code_; }
    void value(const VnString& name);
    VnString value() const;

    static const char* name(int code);

    bool active() const { return code_ == kActive; }
    bool down() const { return code_ == kDown; }
    bool registering() const { return code_ == kRegistering; }

private:
    int code_ = kNone;
};

std::ostream& operator<<(std::ostream& os, const VnState& s);
