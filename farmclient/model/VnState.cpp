/*
 * Translates worker state codes to their names and back, with one switch as the source of the
 * spelling in both directions.
 */
#include "model/VnState.h"

const char* VnState::name(int code) {
    switch (code) {
        case kActive:
            return "active";
        case kPanic:
            return "panic";
        case kRegistering:
            return "registering";
        case kDown:
            return "down";
        default:
            return "none";
    }
}

void VnState::value(const VnString& name) {
    // kNone needs no entry: the word "none" matches nothing here and ends in kNone below, as does
    // an unknown word.
    static const int kCodes[] = {kDown, kActive, kPanic, kRegistering};
    for (int c : kCodes) {
        if (name == VnString(VnState::name(c))) {
            code_ = c;
            return;
        }
    }
    code_ = kNone;
}

VnString VnState::value() const {
    return VnString(name(code_));
}

const VnFieldTable& VnState::fields() {
    // Never freed, so the table stays usable while other static objects are destroyed.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnState, 1, code_, "value"),
                                 });
    return table;
}

std::ostream& operator<<(std::ostream& os, const VnState& s) {
    return os << VnState::name(s.integervalue());
}
