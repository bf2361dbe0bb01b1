#pragma once

#include "core/VnLong.h"
#include "core/VnRsaPublicKey.h"
#include "core/VnString.h"

// The private side of the textbook RSA of VnRsaPublicKey: key creation from
// two seed texts and decryption by the Chinese remainder theorem. The
// private exponent is not stored; decryption derives it each time.
class VnRsaPrivateKey {
public:
    // Longest seed accepted by create(), in bytes: primes of up to 4096 bits.
    enum { kMaxSeedBytes = 512 };

    VnRsaPrivateKey() = default;

    // Builds a key: p and q are the next probable primes at or above the
    // seeds read as base-256 numbers (most significant byte first), p < q,
    // n = p * q, e the first odd number from 50001 that is prime to p-1 and
    // q-1. False, leaving the key as it was, for a null or too long seed and
    // when both seeds lead to the same prime.
    bool create(const char* seed1, const char* seed2);

    // The plain number; 0 when the key is not a valid key pair.
    VnLong decrypt(const VnLong& c) const;
    // The inverse of VnRsaPublicKey::encrypt(text); the result is a secure
    // string. Zero bytes (the padding of the last block) are dropped.
    VnString decrypt(const VnString& text) const;

    VnRsaPublicKey publicKey() const { return VnRsaPublicKey(modulus_, exponent_); }

    const VnLong& modulus() const { return modulus_; }
    void modulus(const VnLong& n) { modulus_ = n; }
    const VnLong& exponent() const { return exponent_; }
    void exponent(const VnLong& e) { exponent_ = e; }
    const VnLong& p() const { return p_; }
    void p(const VnLong& v) { p_ = v; }
    const VnLong& q() const { return q_; }
    void q(const VnLong& v) { q_ = v; }

private:
    bool valid() const;

    VnLong modulus_;
    VnLong exponent_;
    VnLong p_;  // the smaller prime
    VnLong q_;  // the larger prime
};
