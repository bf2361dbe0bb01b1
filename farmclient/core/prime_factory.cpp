/*
 * Finds probable primes by sieving a window of candidates with small primes and running Fermat
 * tests on the survivors. The constructor builds the small-prime table once, and find_prime then
 * uses it for each window.
 */
#include "core/prime_factory.h"

#include <cstdint>

namespace {

// Work buffers are zeroed before release: they describe where key primes are.
template <typename T>
void wipe(T* p, unsigned n) {
    volatile T* v = p;
    for (unsigned i = 0; i < n; ++i) {
        v[i] = 0;
    }
}

unsigned remainderSmall(const VnLongValue& x, unsigned d) {
    uint64_t r = 0;
    for (unsigned i = x.length(); i-- > 0;) {
        // r stays below d, a 32-bit value, so the shifted remainder plus the next word fits in 64
        // bits.
        r = ((r << 32) | x.get(i)) % d;
    }
    return static_cast<unsigned>(r);
}

bool fermatProbablePrime(const VnLong& x) {
    const VnLong xm1 = x - VnLong(1u);
    const VnLong one(1u);
    for (unsigned a : {2u, 3u, 5u, 7u}) {
        if (modexp(VnLong(a), xm1, x).cf(one) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

prime_factory::prime_factory() {
    const unsigned kLimit = 1600;
    unsigned char* composite = new unsigned char[kLimit]();
    for (unsigned i = 2; i < kLimit && np_ < kCount; ++i) {
        if (composite[i]) {
            continue;
        }
        pl_[np_++] = i;
        // Smaller multiples of i have a smaller prime factor and are already marked.
        for (unsigned j = i * i; j < kLimit; j += i) {
            composite[j] = 1;
        }
    }
    wipe(composite, kLimit);
    delete[] composite;
}

prime_factory::~prime_factory() {
    wipe(pl_, kCount);
}

VnLong prime_factory::find_prime(VnLong& start) {
    if (start.negative()) {
        start = VnLong();
    }
    const VnLong one(1u);
    unsigned char* marked = new unsigned char[kWindow];
    for (;;) {
        wipe(marked, kWindow);
        for (unsigned i = 0; i < np_; ++i) {
            const unsigned p = pl_[i];
            const unsigned r = remainderSmall(start.value(), p);
            // The first offset is the distance to the next multiple of p: start 100 and p 7 give
            // r=2, so o=5 marks 105.
            for (unsigned o = r ? p - r : 0; o < kWindow; o += p) {
                marked[o] = 1;
            }
        }
        for (unsigned i = 0; i < kWindow; ++i) {
            if (!marked[i] && fermatProbablePrime(start)) {
                wipe(marked, kWindow);
                delete[] marked;
                return start;
            }
            // start moves in step with i, so after a full window it already stands at the
            // beginning of the next one.
            start += one;
        }
    }
}
