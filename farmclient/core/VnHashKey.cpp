/*
 * Turns a text key into a 32-bit hash number and draws the small random addend of the growth rule.
 */
#include "core/VnHashKey.h"

#include <random>

#include "core/VnString.h"

uint32_t vn_hash_key(const VnString& key) {
    uint32_t h = 0;
    uint32_t power = 1;
    const char* p = key.value();
    const int n = key.length();
    for (int i = 0; i < n; ++i) {
        // Signed bytes matter: 0xff adds -1 times power, not 255.
        const int32_t b = static_cast<signed char>(p[i]);
        h += static_cast<uint32_t>(b) * power;
        power *= 7u;
    }
    return h;
}

int vn_hash_random_addend() {
    thread_local std::minstd_rand generator(std::random_device{}());
    return static_cast<int>(generator() % 100u);
}
