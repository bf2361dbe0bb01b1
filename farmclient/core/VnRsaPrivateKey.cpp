/*
 * Builds an RSA key from two seed texts and decrypts with it. Key creation turns each seed into a
 * number, searches a prime from it and stores the two primes in ascending order. Decryption checks
 * that order first, works modulo each prime separately and joins the halves. Text is cut into
 * fixed-width hexadecimal blocks, each sent through the number form.
 */
#include "core/VnRsaPrivateKey.h"

#include <cstring>
#include <utility>

#include "core/prime_factory.h"

namespace {

bool readSeed(const char* seed, VnLong& out) {
    if (!seed) {
        return false;
    }
    const size_t n = std::strlen(seed);
    if (n > VnRsaPrivateKey::kMaxSeedBytes) {
        return false;
    }
    out = VnLong();
    for (size_t i = 0; i < n; ++i) {
        // The shift clears the low byte, so the OR drops the next one in: "AB" gives 0x41, then
        // 0x4142.
        out.value().shl(8);
        out.value().set(0, out.value().get(0) | static_cast<unsigned char>(seed[i]));
    }
    return true;
}

}  // namespace

bool VnRsaPrivateKey::create(const char* seed1, const char* seed2) {
    VnLong a;
    VnLong b;
    if (!readSeed(seed1, a) || !readSeed(seed2, b)) {
        return false;
    }
    prime_factory primes;
    VnLong p = primes.find_prime(a);
    VnLong q = primes.find_prime(b);
    const int order = p.cf(q);
    if (order == 0) {
        return false;
    }
    if (order > 0) {
        std::swap(p, q);
    }
    const VnLong one(1u);
    const VnLong two(2u);
    const VnLong pm1 = p - one;
    const VnLong qm1 = q - one;
    VnLong e(50001u);
    // An exponent sharing a factor with p-1 or q-1 would have no inverse for decrypt() to derive.
    while (gcd(pm1, e).cf(one) != 0 || gcd(qm1, e).cf(one) != 0) {
        e += two;
    }
    modulus_ = p * q;
    exponent_ = e;
    p_ = p;
    q_ = q;
    return true;
}

bool VnRsaPrivateKey::valid() const {
    const VnLong two(2u);
    return !p_.negative() && p_.cf(two) > 0 && p_.cf(q_) < 0 && p_.value().test(0) &&
           q_.value().test(0) && !exponent_.is_zero() && !exponent_.negative();
}

VnLong VnRsaPrivateKey::decrypt(const VnLong& c) const {
    if (!valid()) {
        return VnLong();
    }
    const VnLong one(1u);
    const VnLong pm1 = p_ - one;
    const VnLong qm1 = q_ - one;
    const VnLong d = modinv(exponent_, pm1 * qm1);
    const VnLong pinv = modinv(p_, q_);
    const VnLong dp = d % pm1;
    const VnLong dq = d % qm1;
    const VnLong m1 = modexp(c % p_, dp, p_);
    VnLong m2 = modexp(c % q_, dq, q_);
    // Keeps m2 - m1 from going negative; one q is enough because m1 < p < q. With p = 3, q = 5, m1
    // = 2, m2 = 1: m2 becomes 6, 4 * 2 % 5 is 3, and 2 + 3 * 3 = 11.
    if (m2.cf(m1) < 0) {
        m2 += q_;
    }
    return m1 + p_ * (((m2 - m1) * pinv) % q_);
}

VnString VnRsaPrivateKey::decrypt(const VnString& text) const {
    VnString out;
    out.secure(1);
    const int width = static_cast<int>(publicKey().blockDigits());
    for (int pos = 0; pos < text.length(); pos += width) {
        VnString chunk = text.substr(pos, width);
        VnLong c;
        c.hex(chunk.value());
        const VnLong m = decrypt(c);
        // The plain number's bytes, most significant first; zero bytes,
        // padding included, are not part of the text.
        for (unsigned w = m.value().length(); w-- > 0;) {
            const unsigned word = m.value().get(w);
            for (int shift = 24; shift >= 0; shift -= 8) {
                const char byte = static_cast<char>((word >> shift) & 0xffu);
                if (byte) {
                    out.append(byte);
                }
            }
        }
    }
    return out;
}
