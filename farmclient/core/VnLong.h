#pragma once

#include "core/VnLongValue.h"
#include "core/VnString.h"

// The library's signed integer of any size, with the arithmetic that RSA
// needs. Read from hexadecimal or decimal text, written as hexadecimal text.
//
// Nothing here fails or loops on bad input: a zero divisor gives quotient 0
// and the dividend as remainder, non-digits in text are skipped.
class VnLong {
public:
    VnLong() = default;
    VnLong(unsigned x) : value_(x) {}  // NOLINT: numbers mix freely with VnLong
    VnLong(const VnLong&) = default;
    VnLong(VnLong&&) noexcept = default;
    VnLong& operator=(const VnLong&) = default;
    VnLong& operator=(VnLong&&) noexcept = default;

    bool is_zero() const { return value_.is_zero(); }
    bool negative() const { return negative_ != 0; }
    void negative(bool on) { negative_ = on && !value_.is_zero(); }
    // -1, 0 or 1 as this is below, equal to or above x (signed).
    int cf(const VnLong& x) const;

    VnLong& operator+=(const VnLong& x);
    VnLong& operator-=(const VnLong& x);
    VnLong& operator*=(const VnLong& x);
    VnLong& operator/=(const VnLong& x);
    VnLong& operator%=(const VnLong& x);

    // The lowest 32 bits of the magnitude; the sign is ignored.
    explicit operator unsigned() const { return static_cast<unsigned>(value_); }

    // Value from hexadecimal text: every character that is not a hex digit
    // (a sign, "x", separators) is skipped; a null text gives 0.
    void hex(const char* text);
    // Value from decimal text; characters that are not digits are skipped.
    void decimal(const char* text);
    // "-" for a negative value, then "0" for zero, else every word from the
    // most significant down as 8 lower-case hex digits (255: "000000ff").
    VnString stringvalue() const;
    // The hexadecimal text and a newline on standard output.
    void display() const;

    // The magnitude, for the Montgomery arithmetic.
    const VnLongValue& value() const { return value_; }
    VnLongValue& value() { return value_; }

private:
    void normalise() {
        if (value_.is_zero()) {
            negative_ = 0;
        }
    }

    VnLongValue value_;
    int negative_ = 0;
};

VnLong operator+(const VnLong& a, const VnLong& b);
VnLong operator-(const VnLong& a, const VnLong& b);
VnLong operator*(const VnLong& a, const VnLong& b);
VnLong operator/(const VnLong& a, const VnLong& b);
// The remainder takes the sign of the dividend: -7 % 3 is -1.
VnLong operator%(const VnLong& a, const VnLong& b);

VnLong gcd(const VnLong& a, const VnLong& b);
// Inverse of a modulo m, in 0..m-1; 0 when a has no inverse modulo m.
VnLong modinv(const VnLong& a, const VnLong& m);
// x^e mod m. Odd moduli use Montgomery multiplication; an even modulus
// takes the slower plain road, a zero modulus gives 0, e = 0 gives 1 mod m.
// Negative x is taken modulo m first; the exponent's sign is ignored.
VnLong modexp(const VnLong& x, const VnLong& e, const VnLong& m);
