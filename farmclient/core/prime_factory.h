#pragma once

#include "core/VnLong.h"

// Probable-prime search for RSA key creation: a sieve by the first 200
// primes (2 to 1223) over windows of 1600 numbers, then Fermat tests to the
// bases 2, 3, 5 and 7.
class prime_factory {
public:
    enum { kCount = 200, kWindow = 1600 };

    prime_factory();
    ~prime_factory();
    prime_factory(const prime_factory&) = delete;
    prime_factory& operator=(const prime_factory&) = delete;

    // The next probable prime at or above start; start is advanced to it.
    // A negative start counts from 0. Note that a number equal to one of the
    // small primes is sieved out like their multiples.
    VnLong find_prime(VnLong& start);

    unsigned count() const { return np_; }
    unsigned prime(unsigned i) const { return i < np_ ? pl_[i] : 0u; }

private:
    unsigned pl_[kCount];
    unsigned np_ = 0;
};
