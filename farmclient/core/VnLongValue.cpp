/*
 * Does multi-word arithmetic in place on 32-bit words, lowest word first. Comparison relies on the
 * length not counting zero words at the top, so the shifts and sums end by handing setLength an
 * upper bound on the words used. Division is built from the other operations here: it shifts the
 * divisor up, then compares, subtracts and halves.
 */
#include "core/VnLongValue.h"

#include <cstdint>
#include <utility>

void VnLongValue::init(unsigned x) {
    clear();
    set(0, x);
}

unsigned VnLongValue::bits() const {
    const unsigned n = length();
    if (n == 0) {
        return 0;
    }
    unsigned top = get(n - 1);
    unsigned b = 0;
    while (top) {
        ++b;
        top >>= 1;
    }
    // The words {5, 1} give one full word plus 1 bit, so 33.
    return (n - 1) * 32 + b;
}

int VnLongValue::cf(const VnLongValue& x) const {
    if (length() != x.length()) {
        return length() < x.length() ? -1 : 1;
    }
    // With equal lengths the highest differing word decides, so the walk goes from the top down.
    for (unsigned i = length(); i-- > 0;) {
        const unsigned a = get(i);
        const unsigned b = x.get(i);
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return 0;
}

void VnLongValue::shl() {
    shl(1);
}

void VnLongValue::shl(unsigned n) {
    const unsigned len = length();
    if (len == 0 || n == 0) {
        return;
    }
    const unsigned wordShift = n / 32;
    const unsigned bitShift = n % 32;
    // One spare word takes the bits pushed out of the top word. Shifting {0x80000001} by 33 gives
    // {0, 2, 1}.
    const unsigned newLen = len + wordShift + 1;
    reserve(newLen);
    uint32_t* w = words();
    // The loop below ORs into the word above, so the new words must start at zero.
    for (unsigned i = len; i < newLen; ++i) {
        w[i] = 0;
    }
    // Top down, because each target lies at or above its source; going upwards would overwrite
    // words not yet read.
    for (unsigned i = len; i-- > 0;) {
        const uint32_t v = w[i];
        // Shifting a 32-bit value by 32 is undefined, so whole-word shifts take the other branch.
        if (bitShift) {
            w[i + wordShift + 1] |= v >> (32 - bitShift);
            w[i + wordShift] = v << bitShift;
        } else {
            w[i + wordShift] = v;
        }
    }
    for (unsigned i = 0; i < wordShift; ++i) {
        w[i] = 0;
    }
    setLength(newLen);
}

void VnLongValue::shr() {
    shr(1);
}

void VnLongValue::shr(unsigned n) {
    const unsigned len = length();
    const unsigned wordShift = n / 32;
    const unsigned bitShift = n % 32;
    if (wordShift >= len) {
        clear();
        return;
    }
    uint32_t* w = words();
    const unsigned newLen = len - wordShift;
    // Upwards here, since each word is built from itself or higher ones. {4, 3} shifted by 1
    // becomes {0x80000002, 1}.
    for (unsigned i = 0; i < newLen; ++i) {
        const uint32_t lo = w[i + wordShift];
        const uint32_t hi = (i + wordShift + 1 < len) ? w[i + wordShift + 1] : 0u;
        w[i] = bitShift ? (lo >> bitShift) | (hi << (32 - bitShift)) : lo;
    }
    for (unsigned i = newLen; i < len; ++i) {
        w[i] = 0;
    }
    setLength(newLen);
}

void VnLongValue::add(const VnLongValue& x) {
    const unsigned n = length() > x.length() ? length() : x.length();
    // x may be this object: read its words before any growth moves them.
    const unsigned xlen = x.length();
    reserve(n + 1);
    // Both pointers are taken after reserve, which may move the words when x is this object.
    uint32_t* w = words();
    const uint32_t* xw = x.words();
    const unsigned mine = length();
    uint64_t carry = 0;
    for (unsigned i = 0; i < n; ++i) {
        const uint64_t a = i < mine ? w[i] : 0u;
        const uint64_t b = i < xlen ? xw[i] : 0u;
        // The 64-bit sum keeps the carry in its upper half: 0xFFFFFFFF + 1 leaves word 0 and carry
        // 1.
        const uint64_t t = a + b + carry;
        w[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    w[n] = static_cast<uint32_t>(carry);
    setLength(n + 1);
}

void VnLongValue::subtract(const VnLongValue& x) {
    if (cf(x) < 0) {
        clear();
        return;
    }
    const unsigned n = length();
    const unsigned xlen = x.length();
    uint32_t* w = words();
    const uint32_t* xw = x.words();
    int64_t borrow = 0;
    for (unsigned i = 0; i < n; ++i) {
        int64_t t = static_cast<int64_t>(w[i]) - (i < xlen ? xw[i] : 0u) - borrow;
        borrow = 0;
        if (t < 0) {
            // Borrows 2^32 from the next word: {0, 1} minus {1} gives {0xFFFFFFFF, 0}. The check
            // at the top ensures that no borrow is left at the end.
            t += (int64_t{1} << 32);
            borrow = 1;
        }
        w[i] = static_cast<uint32_t>(t);
    }
    setLength(n);
}

void VnLongValue::mul(const VnLongValue& x, const VnLongValue& y) {
    // A product never needs more bits than its factors together: 15 * 15 = 225 takes 4 + 4 = 8.
    fast_mul(x, y, x.bits() + y.bits());
}

void VnLongValue::divide(const VnLongValue& x, const VnLongValue& y, VnLongValue& rem) {
    // Copies first: any two of this, x, y and rem may be one object.
    VnLongValue r(x);
    const VnLongValue d(y);
    VnLongValue q;
    if (!d.is_zero() && r.cf(d) >= 0) {
        // Binary long division. Aligning the divisor with the dividend in one
        // shift is the same as doubling it while it stays below.
        const unsigned shift = r.bits() - d.bits();
        VnLongValue m(d);
        m.shl(shift);
        unsigned pos = shift;
        // m is always d shifted left by pos. As r is at least d here, the inner loop stops at pos
        // 0 at the latest. For 100 / 7, m starts at 112 and subtracts as 56, 28 and 14, setting
        // bits 3, 2 and 1: quotient 14, remainder 2.
        while (r.cf(d) >= 0) {
            while (r.cf(m) < 0) {
                m.shr();
                --pos;
            }
            r.subtract(m);
            q.set(pos / 32, q.get(pos / 32) | (1u << (pos % 32)));
        }
    }
    *this = std::move(q);
    // Stored last, so if rem is this object it ends up holding the remainder.
    rem = std::move(r);
}
