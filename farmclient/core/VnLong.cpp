/*
 * Signed big-integer arithmetic on a magnitude, value_, and a separate sign flag, negative_. The
 * compound operators do the work on the magnitudes, settle the sign and finish with normalise();
 * the binary operators run them on a copy. gcd, modinv and modexp are built on these operators,
 * and the text conversions work on the magnitude directly.
 */
#include "core/VnLong.h"

#include <cstdio>
#include <utility>

#include "core/VnDiagnostics.h"
#include "core/monty.h"

// A zero counts as non-negative whatever its flag says. Two negatives reverse the order of their
// magnitudes: for -5 and -3 the magnitudes give 1, so the result is -1.
int VnLong::cf(const VnLong& x) const {
    const bool na = negative_ && !value_.is_zero();
    const bool nb = x.negative_ && !x.value_.is_zero();
    if (na != nb) {
        return na ? -1 : 1;
    }
    const int c = value_.cf(x.value_);
    return na ? -c : c;
}

VnLong& VnLong::operator+=(const VnLong& x) {
    if (negative_ == x.negative_) {
        value_.add(x.value_);
    } else if (value_.cf(x.value_) >= 0) {
        value_.subtract(x.value_);
    } else {
        // The smaller magnitude must be taken from the larger, and x is const, so a copy of x is
        // reduced. 3 + -5 gives 5 - 3 = 2 with the sign of x: -2.
        VnLongValue r(x.value_);
        r.subtract(value_);
        value_ = std::move(r);
        negative_ = x.negative_;
    }
    normalise();
    return *this;
}

VnLong& VnLong::operator-=(const VnLong& x) {
    if (negative_ != x.negative_) {
        value_.add(x.value_);
    } else if (value_.cf(x.value_) >= 0) {
        value_.subtract(x.value_);
    } else {
        VnLongValue r(x.value_);
        r.subtract(value_);
        value_ = std::move(r);
        // The larger operand was subtracted, so the sign turns over: 3 - 5 gives magnitude 2,
        // negative.
        negative_ = negative_ ? 0 : 1;
    }
    normalise();
    return *this;
}

VnLong& VnLong::operator*=(const VnLong& x) {
    value_.mul(value_, x.value_);
    negative_ ^= x.negative_;
    normalise();
    return *this;
}

// Dividing magnitudes rounds toward zero: -7 / 2 is -3.
VnLong& VnLong::operator/=(const VnLong& x) {
    VnLongValue rem;
    value_.divide(value_, x.value_, rem);
    negative_ ^= x.negative_;
    normalise();
    return *this;
}

// The sign flag is left to the dividend, so -7 % 3 is -1. Callers that need 0..m-1 add the modulus
// themselves.
VnLong& VnLong::operator%=(const VnLong& x) {
    VnLongValue quotient;
    quotient.divide(value_, x.value_, value_);
    normalise();
    return *this;
}

VnLong operator+(const VnLong& a, const VnLong& b) {
    VnLong r(a);
    r += b;
    return r;
}

VnLong operator-(const VnLong& a, const VnLong& b) {
    VnLong r(a);
    r -= b;
    return r;
}

VnLong operator*(const VnLong& a, const VnLong& b) {
    VnLong r(a);
    r *= b;
    return r;
}

VnLong operator/(const VnLong& a, const VnLong& b) {
    VnLong r(a);
    r /= b;
    return r;
}

VnLong operator%(const VnLong& a, const VnLong& b) {
    VnLong r(a);
    r %= b;
    return r;
}

// Characters that are not hex digits are skipped, a minus sign included, so the result is never
// negative and "-1f" reads as 31.
void VnLong::hex(const char* text) {
    value_.clear();
    negative_ = 0;
    if (!text) {
        return;
    }
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            continue;
        }
        value_.shl(4);
        value_.set(0, value_.get(0) | digit);
    }
}

void VnLong::decimal(const char* text) {
    value_.clear();
    negative_ = 0;
    if (!text) {
        return;
    }
    const VnLongValue ten(10u);
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            continue;
        }
        value_.mul(value_, ten);
        value_.add(VnLongValue(static_cast<unsigned>(*p - '0')));
    }
}

// The text is hexadecimal, most significant word first, with eight digits per word and leading
// zeros kept: 31 gives "0000001f", but zero gives a single "0".
VnString VnLong::stringvalue() const {
    VnString out;
    if (negative_ && !value_.is_zero()) {
        out += '-';
    }
    if (value_.is_zero()) {
        out += '0';
        return out;
    }
    char digits[16];
    for (unsigned i = value_.length(); i-- > 0;) {
        std::snprintf(digits, sizeof digits, "%.8x", value_.get(i));
        out.append(digits, 8);
    }
    return out;
}

void VnLong::display() const {
    VnDiagnostics::format(VnDiagnostics::kDisplay, "%s\n", stringvalue().value());
}

// x and y reduce each other in turn until one is zero. For 12 and 18: x = 12, y = 6, x = 0, so 6
// is returned. When b is zero, a comes back unchanged.
VnLong gcd(const VnLong& a, const VnLong& b) {
    VnLong x(a);
    VnLong y(b);
    while (!y.is_zero()) {
        x = x % y;
        if (x.is_zero()) {
            return y;
        }
        y = y % x;
    }
    return x;
}

// Returns zero when there is no inverse. Through the loop b equals i * a and c equals j * a modulo
// m, so once b is 1, i is the inverse. For a = 3, m = 7, i ends as -2 and becomes 5; 3 * 5 = 15
// leaves 1.
VnLong modinv(const VnLong& a, const VnLong& m) {
    VnLong modulus(m);
    modulus.negative(false);
    if (modulus.is_zero()) {
        return VnLong();
    }
    // Extended Euclid on a reduced into 0..m-1; b ends as gcd(a, m), and
    // only gcd 1 has an inverse.
    VnLong j(1u);
    VnLong i;
    VnLong b(modulus);
    VnLong c = a % modulus;
    if (c.negative()) {
        c += modulus;
    }
    while (!c.is_zero()) {
        const VnLong x = b / c;
        VnLong y = b - x * c;
        b = c;
        c = y;
        y = j;
        j = i - j * x;
        i = y;
    }
    if (b.cf(VnLong(1u)) != 0) {
        return VnLong();
    }
    if (i.negative()) {
        i += modulus;
    }
    return i;
}

namespace {

// Square and multiply with a division per step: the road for moduli that
// Montgomery multiplication cannot take (even ones).
VnLong plainModexp(const VnLong& base, const VnLong& e, const VnLong& m) {
    // Reduced at once, so that modulus 1 yields 0.
    VnLong result = VnLong(1u) % m;
    VnLong t(base);
    const unsigned n = e.value().bits();
    for (unsigned bit = 0; bit < n; ++bit) {
        if (e.value().test(bit)) {
            result = (result * t) % m;
        }
        // t holds base^(2^bit); the squaring after the top bit would go unused.
        if (bit + 1 < n) {
            t = (t * t) % m;
        }
    }
    return result;
}

}  // namespace

VnLong modexp(const VnLong& x, const VnLong& e, const VnLong& m) {
    VnLong modulus(m);
    modulus.negative(false);
    if (modulus.is_zero()) {
        return VnLong();
    }
    VnLong base = x % modulus;
    if (base.negative()) {
        base += modulus;
    }
    VnLong exponent(e);
    exponent.negative(false);
    if (exponent.is_zero()) {
        return VnLong(1u) % modulus;
    }
    // Modulus 1 is odd but takes the plain road too.
    if (!modulus.value().test(0) || modulus.cf(VnLong(1u)) == 0) {
        return plainModexp(base, exponent, modulus);
    }
    monty mont(modulus);
    return mont.exp(base, exponent);
}
