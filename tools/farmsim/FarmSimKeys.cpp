#include "farmsim/FarmSimKeys.h"

// 16 bytes each: two 128-bit primes, a 256-bit modulus that fills the 64
// hexadecimal digits of the built-in key.
const char FarmSimKeys::kSeed1[] = "farmsim seed one";
const char FarmSimKeys::kSeed2[] = "farmsim seed two";

const VnRsaPrivateKey& FarmSimKeys::passwordKey() {
    static const VnRsaPrivateKey key = [] {
        VnRsaPrivateKey k;
        k.create(kSeed1, kSeed2);
        return k;
    }();
    return key;
}
