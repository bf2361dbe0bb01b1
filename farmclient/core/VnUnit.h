#pragma once

#include <cstdint>

// A growable vector of 32-bit words, least significant word first: the
// storage of the library's big integers. Words at and above length() read
// as 0 and the top word in use is never 0, so length 0 is the value 0.
//
// The words may hold key material, so every word is overwritten with zero
// before its storage is released (destruction, growth) and by clear().
class VnUnit {
public:
    VnUnit() = default;
    VnUnit(const VnUnit& other);
    VnUnit(VnUnit&& other) noexcept;
    VnUnit& operator=(const VnUnit& other);
    VnUnit& operator=(VnUnit&& other) noexcept;
    ~VnUnit();

    // Word i, or 0 when i is not below length().
    unsigned get(unsigned i) const { return i < length_ ? words_[i] : 0u; }
    // Sets word i (growing when needed) and trims zero words off the top.
    void set(unsigned i, unsigned x);
    // Makes room for at least n words, keeping the words in use.
    void reserve(unsigned n);
    // Zeroes every allocated word; length 0 (the storage is kept).
    void clear();
    unsigned length() const { return length_; }

    // this = (x * y) mod 2^keep, keep counted in bits. Only the partial
    // products below that bit count are formed. x or y may be this object.
    void fast_mul(const VnUnit& x, const VnUnit& y, unsigned keep);

protected:
    // Drops zero words from the top.
    void trim();
    // Storage for n words without keeping the content; length 0.
    void resizeFresh(unsigned n);
    uint32_t* words() { return words_; }
    const uint32_t* words() const { return words_; }
    unsigned capacity() const { return static_cast<unsigned>(capacity_); }
    // Sets the length directly (words below n must be valid); then trims.
    void setLength(unsigned n);

private:
    void release();

    unsigned length_ = 0;
    uint32_t* words_ = nullptr;
    int capacity_ = 0;
};
