/*
 * Turns loosely written hardware addresses into one normal text form and tests them for blankness.
 * Normalising and the blank test share the same splitter and part reader, which accept any text
 * and any number of parts. The strict check for six groups is separate, and copy does not call it,
 * so a caller that needs a well-formed address must ask first.
 */
#include "core/VnMacAddress.h"

#include "core/VnDebug.h"
#include "core/VnMacAddressBlank.h"

namespace {

// The value 0 to 15, or -1 for another character, which partValue reads as 0 and isaddress takes
// as the end of a group.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Calls part(begin, length) for every ":"-separated part of text.
template <typename F>
void forEachPart(const VnString& text, F part) {
    const char* p = text.value();
    const int n = text.length();
    int start = 0;
    // Runs one step past the text so that the last part, which has no colon after it, is reported
    // too. An empty text gives one empty part.
    for (int i = 0; i <= n; ++i) {
        if (i == n || p[i] == ':') {
            part(p + start, i - start);
            start = i + 1;
        }
    }
}

// A part read from its first two characters (or its only one); other
// characters count as the digit 0 in their place.
int partValue(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n && i < 2; ++i) {
        const int d = hexDigit(p[i]);
        // "1G" gives 1 * 16 + 0 = 16, a lone "7" gives 7, and "ABC" stops after 0xAB.
        v = v * 16 + (d < 0 ? 0 : d);
    }
    return v;
}

}  // namespace

VnMacAddress::VnMacAddress(const VnString& text) {
    copy(text);
}

VnMacAddress::VnMacAddress(const VnMacAddress& other) : VnPack(other), text_(other.text_) {}

VnMacAddress& VnMacAddress::operator=(const VnMacAddress& other) {
    if (this != &other) {
        VnPack::operator=(other);
        text_ = other.text_;
    }
    return *this;
}

VnMacAddress::~VnMacAddress() = default;

void VnMacAddress::copy(const VnString& text) {
    text_ = VnString();
    if (text.length() == 0) {
        return;
    }
    static const char kHex[] = "0123456789ABCDEF";
    VnString out;
    bool allZero = true;
    bool first = true;
    // "0:1b:21:a:b:c" becomes "00:1B:21:0A:0B:0C". Parts are not counted, so "1" becomes "01".
    forEachPart(text, [&](const char* p, int n) {
        const int v = partValue(p, n);
        if (v != 0) {
            allZero = false;
        }
        if (!first) {
            out += ':';
        }
        first = false;
        out += kHex[(v >> 4) & 0xF];
        out += kHex[v & 0xF];
    });
    // An all-zero address stays empty, the form value() replaces with the blank text.
    if (!allZero) {
        text_ = out;
    }
}

const VnFieldTable& VnMacAddress::fields() {
    // Allocated once and never deleted, so the reference stays valid even while static objects are
    // destroyed at exit.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnMacAddress, 1, text_, "value"),
                                 });
    return table;
}

VnString VnMacAddress::value() const {
    // Tests the length, not blank(): a decoded text such as "0:0" is returned as it came.
    return text_.length() == 0 ? vn_mac_address_blank : text_;
}

bool VnMacAddress::blank() const {
    if (text_.length() == 0) {
        return true;
    }
    bool allZero = true;
    forEachPart(text_, [&](const char* p, int n) {
        if (partValue(p, n) != 0) {
            allZero = false;
        }
    });
    return allZero;
}

bool VnMacAddress::isaddress(const VnString& text) {
    const char* p = text.value();
    const int n = text.length();
    int i = 0;
    for (int group = 0; group < 6; ++group) {
        if (group > 0) {
            if (i >= n || p[i] != ':') {
                return false;
            }
            ++i;
        }
        int digits = 0;
        int v = 0;
        while (i < n && hexDigit(p[i]) >= 0) {
            v = v * 16 + hexDigit(p[i]);
            // Checked after each digit, so v cannot overflow however long the group is. "1FF"
            // fails at 511, while "001" passes.
            if (v > 255) {
                return false;
            }
            ++digits;
            ++i;
        }
        if (digits == 0) {
            return false;
        }
    }
    // Anything after the sixth group, even a single colon, makes the text invalid.
    return i == n;
}

std::ostream& operator<<(std::ostream& os, const VnMacAddress& a) {
    return os << a.value();
}

VnDebug& operator<<(VnDebug& d, const VnMacAddress& a) {
    return d << a.value();
}
