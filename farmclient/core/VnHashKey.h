#pragma once

#include <cstdint>

class VnString;

// Key function of the library's hashes: sum of b(i) * 7^i over the key's
// bytes taken as signed bytes, in wrapping 32-bit arithmetic, read unsigned.
uint32_t vn_hash_key(const VnString& key);

// Slot of probe step i (0 = home) for hash h in a table of n slots.
inline int vn_hash_slot(uint32_t h, int i, int n) {
    const uint32_t d = i == 0 ? 0u : (2u << (static_cast<unsigned>(i) % 32u));
    return static_cast<int>((h + d) % static_cast<uint32_t>(n));
}

// The random addend 0..99 of the growth rule. Each thread has its own
// generator, so tables on different threads never share state.
int vn_hash_random_addend();
