/*
 * Manages the word storage behind the big integers and multiplies such numbers modulo a power of
 * two. Storage grows through reserve, which keeps the words in use, or resizeFresh, which drops
 * them, and both hand out zeroed arrays. Paths that change the top of the number end in trim, so
 * the length stops at a nonzero word. Words between the length and the capacity may be stale,
 * because setLength lowers the length without zeroing what lies above it.
 */
#include "core/VnUnit.h"

#include <cstring>
#include <utility>

namespace {

// A plain loop through a volatile pointer, so the compiler cannot drop the
// zeroing of memory that is freed right afterwards.
void wipeWords(uint32_t* p, unsigned n) {
    volatile uint32_t* v = p;
    for (unsigned i = 0; i < n; ++i) {
        v[i] = 0;
    }
}

}  // namespace

VnUnit::VnUnit(const VnUnit& other) {
    *this = other;
}

VnUnit::VnUnit(VnUnit&& other) noexcept
    : length_(other.length_), words_(other.words_), capacity_(other.capacity_) {
    other.length_ = 0;
    other.words_ = nullptr;
    other.capacity_ = 0;
}

// Reuses the current array when it is large enough. It is then wiped in full first, so a shorter
// value leaves no old words above its length.
VnUnit& VnUnit::operator=(const VnUnit& other) {
    if (this == &other) {
        return *this;
    }
    if (capacity() < other.length_) {
        resizeFresh(other.length_);
    } else if (words_) {
        wipeWords(words_, capacity());
    }
    if (other.length_) {
        std::memcpy(words_, other.words_, other.length_ * sizeof(uint32_t));
    }
    length_ = other.length_;
    return *this;
}

// Wipes and frees the old words first, then swaps, which leaves the source empty and the storage
// with one owner.
VnUnit& VnUnit::operator=(VnUnit&& other) noexcept {
    if (this != &other) {
        release();
        std::swap(length_, other.length_);
        std::swap(words_, other.words_);
        std::swap(capacity_, other.capacity_);
    }
    return *this;
}

VnUnit::~VnUnit() {
    release();
}

void VnUnit::release() {
    if (words_) {
        wipeWords(words_, capacity());
        delete[] words_;
    }
    words_ = nullptr;
    capacity_ = 0;
    length_ = 0;
}

void VnUnit::set(unsigned i, unsigned x) {
    if (i >= capacity()) {
        // A word beyond the storage already reads as 0, so storing 0 there needs no allocation.
        if (x == 0) {
            return;
        }
        reserve(i + 1);
    }
    if (i >= length_) {
        // Words skipped over may be stale and are about to fall below the length, so they must
        // become 0 first.
        for (unsigned k = length_; k < i; ++k) {
            words_[k] = 0;
        }
        length_ = i + 1;
    }
    words_[i] = x;
    trim();
}

void VnUnit::reserve(unsigned n) {
    if (capacity() >= n) {
        return;
    }
    uint32_t* fresh = new uint32_t[n]();
    if (words_) {
        if (length_) {
            std::memcpy(fresh, words_, length_ * sizeof(uint32_t));
        }
        wipeWords(words_, capacity());
        delete[] words_;
    }
    words_ = fresh;
    capacity_ = static_cast<int>(n);
}

void VnUnit::resizeFresh(unsigned n) {
    length_ = 0;
    if (capacity() >= n) {
        if (words_) {
            wipeWords(words_, capacity());
        }
        return;
    }
    release();
    words_ = new uint32_t[n]();
    capacity_ = static_cast<int>(n);
}

void VnUnit::clear() {
    if (words_) {
        wipeWords(words_, capacity());
    }
    length_ = 0;
}

void VnUnit::trim() {
    while (length_ > 0 && words_[length_ - 1] == 0) {
        --length_;
    }
}

void VnUnit::setLength(unsigned n) {
    length_ = n;
    trim();
}

// Schoolbook multiplication, one row per word of x, with columns at or above limit skipped.
// Keeping 40 bits gives limit 2, and the final mask 0xFF leaves 8 bits of the second word.
void VnUnit::fast_mul(const VnUnit& x, const VnUnit& y, unsigned keep) {
    const unsigned limit = (keep + 31) / 32;  // words of the kept product
    if (limit == 0 || x.length_ == 0 || y.length_ == 0) {
        clear();
        return;
    }
    // Work in a scratch vector: x or y may be this object.
    VnUnit out;
    out.resizeFresh(limit);
    uint32_t* r = out.words_;
    for (unsigned i = 0; i < x.length_ && i < limit; ++i) {
        const uint64_t xi = x.words_[i];
        uint64_t carry = 0;
        unsigned j = 0;
        for (; j < y.length_ && i + j < limit; ++j) {
            // Cannot overflow: with each term at its maximum, (2^32-1)^2 + 2(2^32-1) is exactly
            // 2^64-1.
            const uint64_t t = xi * y.words_[j] + r[i + j] + carry;
            r[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        for (unsigned k = i + j; carry && k < limit; ++k) {
            const uint64_t t = static_cast<uint64_t>(r[k]) + carry;
            r[k] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    const unsigned topBits = keep % 32;
    if (topBits) {
        r[limit - 1] &= (1u << topBits) - 1u;
    }
    out.setLength(limit);
    *this = std::move(out);
}
