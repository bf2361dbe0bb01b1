#pragma once

#include "core/VnUnit.h"

// Unsigned arithmetic on a word vector: the magnitude of a big integer.
// Every operand may be this object itself.
class VnLongValue : public VnUnit {
public:
    VnLongValue() = default;
    explicit VnLongValue(unsigned x) { init(x); }

    void init(unsigned x);
    void copy(const VnLongValue& x) { *this = x; }
    bool is_zero() const { return length() == 0; }
    // Bit i; bit 0 is the lowest bit of word 0.
    bool test(unsigned i) const { return (get(i / 32) >> (i % 32)) & 1u; }
    // Index of the highest set bit plus 1; 0 for zero.
    unsigned bits() const;
    // -1, 0 or 1 as this is below, equal to or above x.
    int cf(const VnLongValue& x) const;

    void shl();
    void shl(unsigned n);
    void shr();
    void shr(unsigned n);
    void add(const VnLongValue& x);
    // this -= x; this must not be below x (otherwise the result is 0).
    void subtract(const VnLongValue& x);
    // this = x * y.
    void mul(const VnLongValue& x, const VnLongValue& y);
    // this = x / y and rem = x mod y. A zero divisor gives quotient 0 and
    // remainder x, so that x = quotient * y + rem still holds.
    void divide(const VnLongValue& x, const VnLongValue& y, VnLongValue& rem);

    // Word 0.
    explicit operator unsigned() const { return get(0); }
};
