#pragma once

// A Perl-compatible regular expression held as a small value: the pattern is
// compiled afresh on every match, so an object carries no compiled state and
// is cheap to build for a handful of tests.

#include <cstdint>

#include "core/VnString.h"

class VnStringList;

class VnRegEx {
public:
    // The one option bit callers can set: case-insensitive matching.
    static constexpr int32_t caselessBit = 1;

    explicit VnRegEx(const VnString& pattern);

    void caseless(bool on);
    int32_t options() const { return _options; }
    const VnString& pattern() const { return _pattern; }

    // True when the pattern matches somewhere in the text (which may hold
    // zero bytes).
    bool match(const VnString& text);
    // The same test; on a match appends capture groups 1, 2, ... (never the
    // whole match) to the list, an empty string for a group that took no part.
    bool match(const VnString& text, VnStringList& list);

    // The compiler's message after a pattern failed to compile, else empty.
    const VnString& error() const { return _error; }

private:
    bool _match(const VnString& text, VnStringList* list);

    VnString _pattern;
    VnString _error;
    int32_t _options = 0;
};
