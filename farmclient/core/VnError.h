#pragma once

#include "core/VnFieldTable.h"
#include "core/VnMacro.h"
#include "core/VnPack.h"
#include "core/VnString.h"

// An error of the farm client library: a numeric code whose message comes
// from one fixed table, with named placeholders ($ERROR, $VERSION, $SIZE)
// filled into the text. Code -1 means no error. Every layer keeps one beside
// what can fail; callers read it after a failure.
//
// Code ranges: 1-45 connections, 1039-1051 the listening side, 2051-2054 the
// API functions, 3055-3067 supervisor refusals, 4062-4072 worker refusals,
// 100000 and up errors carried in replies (100000: the text is the ERROR
// placeholder itself). A code without a table entry reads "general error".
class VnError : public VnPack {
public:
    enum { kType = 175 };
    enum { kNone = -1, kReplyText = 100000 };

    VnError() = default;
    explicit VnError(int code) : code_(code) {}
    VnError(const VnError& other);
    VnError& operator=(const VnError& other);
    ~VnError() override;

    void copy(const VnError& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("err"); }

    void value(int code) { code_ = code; }
    int integervalue() const { return code_; }
    // Stores a placeholder value ("ERROR", "VERSION", "SIZE").
    void set(const VnString& name, const VnString& value);
    // The table text of the code with the placeholders filled in.
    VnString value() const;
    // value(), then the ERROR detail when the table text has no place for it
    // ("general error: end of stream after 3 of 10 bytes"): the whole reason
    // for a caller to show.
    VnString reason() const;

    const VnMacro& placeholders() const { return placeholders_; }

    // The bare table text of a code, placeholders not filled in.
    static const char* text(int code);

private:
    int code_ = kNone;
    VnMacro placeholders_;
};

// Ends the process with status 1 after "Error: <code>" on standard error.
[[noreturn]] void FATALERROR(int code);
// Ends the process with status 1 after "OldError: <text>" on standard error.
[[noreturn]] void FATALERROR(const char* text);
[[noreturn]] void FATALERROR(const VnString& text);
