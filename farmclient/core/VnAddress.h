#pragma once

#include <cstdint>
#include <ostream>

#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// An IPv4 address held as one 32-bit number (a.b.c.d as a*2^24 + b*2^16 +
// c*2^8 + d) with a blank mark: a default address is 0.0.0.0 and blank; an
// address set from a number or text is not. Only the number travels; decoding
// leaves the blank mark as it was.
class VnAddress : public VnPack {
public:
    enum { kType = 13 };

    VnAddress() = default;
    explicit VnAddress(int value);
    explicit VnAddress(const VnString& text);
    VnAddress(const VnAddress& other);
    VnAddress& operator=(const VnAddress& other);
    ~VnAddress() override;

    void copy(const VnAddress& other);
    // Reads a dotted text leniently: each run of digits is one octet (taken
    // modulo 256), anything else separates, missing octets are 0. A text
    // with a fifth group leaves the address unchanged (false).
    bool copy(const VnString& text);

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("address"); }
    // One wire field, the number ("value"), as the signed 32-bit int of the
    // same bits (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    std::uint32_t value() const { return value_; }
    bool blank() const { return blank_; }
    void wipe();

    VnString stringvalue() const;  // "192.168.1.5"
    VnString hexvalue() const;     // "C0.A8.01.05"

    // Exactly four dot-separated groups of decimal digits, each 0 to 255.
    static bool isaddress(const VnString& text);
    // The last IPv4 result of a name look-up; blank when it fails.
    static VnAddress hostname(const VnString& name);

private:
    std::uint32_t value_ = 0;
    bool blank_ = true;
};

std::ostream& operator<<(std::ostream& os, const VnAddress& a);
VnDebug& operator<<(VnDebug& d, const VnAddress& a);
