#pragma once

#include <ostream>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"

class VnDebug;

// A hardware (MAC) address as normalised text: colon-separated pairs of
// upper-case hex digits ("00:1B:21:0A:0B:0C"), empty when blank. A blank
// address prints as "00:00:00:00:00:00".
class VnMacAddress : public VnPack {
public:
    enum { kType = 155 };

    VnMacAddress() = default;
    explicit VnMacAddress(const VnString& text);
    VnMacAddress(const VnMacAddress& other);
    VnMacAddress& operator=(const VnMacAddress& other);
    ~VnMacAddress() override;

    void copy(const VnMacAddress& other) { text_ = other.text_; }
    // Normalises: each ":"-separated part is read as hex from its first two
    // characters (another character counts as the digit 0) and written back
    // as two upper-case digits; all parts 0 gives a blank address.
    void copy(const VnString& text);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("macaddress"); }

    // The text, or "00:00:00:00:00:00" when blank.
    VnString value() const;
    // True when the text is empty or every part reads as 0 (a decoded text
    // is kept as the peer sent it).
    bool blank() const;

    // Exactly six ":"-separated groups of hex digits, each below 256.
    static bool isaddress(const VnString& text);

private:
    VnString text_;
};

std::ostream& operator<<(std::ostream& os, const VnMacAddress& a);
VnDebug& operator<<(VnDebug& d, const VnMacAddress& a);
