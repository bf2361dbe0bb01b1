#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/VnLong.h"
#include "core/VnRsaPrivateKey.h"
#include "core/VnRsaPublicKey.h"
#include "core/prime_factory.h"

namespace {

VnLong fromHex(const char* text) {
    VnLong v;
    v.hex(text);
    return v;
}

// A seed text of 16 non-zero bytes from a seeded generator, so that keys
// are generated afresh yet every run is the same.
std::string seedText(std::mt19937& rng) {
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += static_cast<char>(1 + rng() % 255);
    }
    s[0] = static_cast<char>(0xc0 | (s[0] & 0x3f));  // keep the primes near 2^128
    return s;
}

VnRsaPrivateKey generatedKey(unsigned seed) {
    std::mt19937 rng(seed);
    const std::string a = seedText(rng);
    const std::string b = seedText(rng);
    VnRsaPrivateKey key;
    EXPECT_TRUE(key.create(a.c_str(), b.c_str()));
    return key;
}

const char kModulus[] = "d0f65154dadee2af3abfab6ad4415105183089beca548dfbc49a39838400a61d";

VnRsaPublicKey builtinKey() {
    return VnRsaPublicKey(fromHex(kModulus), fromHex("0000c351"));
}

// The key compiled in as the default of the password key setting.
VnRsaPublicKey defaultKey() {
    return VnRsaPublicKey(fromHex(VnRsaPublicKey::kBuiltinModulus),
                          fromHex(VnRsaPublicKey::kBuiltinExponent));
}

}  // namespace

TEST(PrimeFactoryTest, SmallPrimeTable) {
    prime_factory f;
    ASSERT_EQ(f.count(), 200u);
    EXPECT_EQ(f.prime(0), 2u);
    EXPECT_EQ(f.prime(1), 3u);
    EXPECT_EQ(f.prime(199), 1223u);
    EXPECT_EQ(f.prime(200), 0u);
}

TEST(PrimeFactoryTest, FindPrimeAdvancesTheStart) {
    prime_factory f;
    VnLong start(1000000u);
    const VnLong p = f.find_prime(start);
    EXPECT_EQ(static_cast<unsigned>(p), 1000003u);
    EXPECT_EQ(static_cast<unsigned>(start), 1000003u);

    VnLong prime(1000003u);  // a prime start is its own result
    EXPECT_EQ(static_cast<unsigned>(f.find_prime(prime)), 1000003u);

    // Small primes are sieved out like their multiples.
    VnLong low(0u);
    EXPECT_EQ(static_cast<unsigned>(f.find_prime(low)), 1229u);
    VnLong negative(5u);
    negative.negative(true);
    EXPECT_EQ(static_cast<unsigned>(f.find_prime(negative)), 1229u);

    // The 34-wide gap after 1327, and a 127-bit start (a Mersenne prime).
    VnLong start2(1328u);
    EXPECT_EQ(static_cast<unsigned>(f.find_prime(start2)), 1361u);
    VnLong mersenne = fromHex("7fffffffffffffffffffffffffffffff");
    EXPECT_EQ(f.find_prime(mersenne).cf(fromHex("7fffffffffffffffffffffffffffffff")), 0);
}

TEST(VnRsaTest, CreateOrdersThePrimesAndPicksTheExponent) {
    VnRsaPrivateKey key;
    // 0x0f4240 is 1000000 (next prime 1000003), 0x0f42 is 3906 (next 3907).
    ASSERT_TRUE(key.create("\x0f\x42\x40", "\x0f\x42"));
    EXPECT_EQ(static_cast<unsigned>(key.p()), 3907u);
    EXPECT_EQ(static_cast<unsigned>(key.q()), 1000003u);
    EXPECT_EQ(key.modulus().cf(VnLong(3907u) * VnLong(1000003u)), 0);
    EXPECT_EQ(gcd(key.p() - VnLong(1u), key.exponent()).cf(VnLong(1u)), 0);
    EXPECT_EQ(gcd(key.q() - VnLong(1u), key.exponent()).cf(VnLong(1u)), 0);
    EXPECT_GE(key.exponent().cf(VnLong(50001u)), 0);
    // 1000002 = 2 * 3 * 166667 and 3906 = 2 * 3^2 * 7 * 31: 50001 = 3 * 7 * 2381
    // shares a factor, so the search moves on.
    EXPECT_GT(key.exponent().cf(VnLong(50001u)), 0);

    // Decryption of numbers below the modulus.
    for (unsigned m : {0u, 1u, 2u, 12345u, 3907u * 1000u}) {
        const VnLong c = key.publicKey().encrypt(VnLong(m));
        EXPECT_EQ(static_cast<unsigned>(key.decrypt(c)), m);
    }
}

TEST(VnRsaTest, CreateRefusesBadSeeds) {
    VnRsaPrivateKey key;
    EXPECT_FALSE(key.create(nullptr, "x"));
    EXPECT_FALSE(key.create("same", "same"));  // p = q would not decrypt
    const std::string tooLong(VnRsaPrivateKey::kMaxSeedBytes + 1, 'a');
    EXPECT_FALSE(key.create(tooLong.c_str(), "x"));
    EXPECT_TRUE(key.modulus().is_zero());
    // A key that is not a key pair decrypts to nothing instead of failing.
    EXPECT_TRUE(key.decrypt(VnLong(5u)).is_zero());
    EXPECT_EQ(key.decrypt(VnString("00000001")).length(), 0);
}

TEST(VnRsaTest, EncryptKnownAnswers) {
    const VnRsaPublicKey key = builtinKey();
    EXPECT_EQ(std::string(key.encrypt(VnString("abc")).value()),
              "8e8e467f0528e99c2bd0ef69068469f51d3c3c6f167f35f8cfface48f3a40f57");
    // Two blocks without separator; the byte 0xC3 is the digit pair c3.
    EXPECT_EQ(std::string(key.encrypt(VnString("passw\xc3rd-long-20ch")).value()),
              "7662d0c5e1ada8d5f29a09bec55647c3caf38567f8f5facb70bf7712981e6aa5"
              "5fce21c4408d60064d7fea60699c6c943cc8218e54b244f37b9c42a95c54bc9b");
    EXPECT_EQ(key.encrypt(VnString("")).length(), 0);
}

TEST(VnRsaTest, BlocksAreCutAtSixteenBytesAndPaddedToTheModulusWidth) {
    // With exponent 1 the cipher is the block number itself, which shows the
    // block layout and the zero padding of a small value to 64 digits.
    const VnRsaPublicKey identity(fromHex(kModulus), VnLong(1u));
    const std::string zeros(32, '0');
    EXPECT_EQ(std::string(identity.encrypt(VnString("0123456789abcdef")).value()),
              zeros + "30313233343536373839616263646566");
    EXPECT_EQ(std::string(identity.encrypt(VnString("0123456789abcdefX")).value()),
              zeros + "30313233343536373839616263646566" + zeros + "58" + std::string(30, '0'));
    EXPECT_EQ(std::string(identity.encrypt(VnString("\xc3")).value()),
              zeros + "c3" + std::string(30, '0'));
    for (int n : {1, 15, 16, 17, 32, 33, 100}) {
        EXPECT_EQ(builtinKey().encrypt(VnString(std::string(n, 'z').c_str())).length(),
                  64 * ((n + 15) / 16));
    }
}

TEST(VnRsaTest, UnusableKeysEncryptNothing) {
    const VnRsaPublicKey empty;
    EXPECT_FALSE(empty.usable());
    EXPECT_EQ(empty.encrypt(VnString("secret")).length(), 0);
    // A modulus at or below 2^128 cannot hold a 16-byte block.
    const VnRsaPublicKey small(fromHex("ffffffffffffffffffffffffffffffff"), VnLong(3u));
    EXPECT_FALSE(small.usable());
    const VnRsaPublicKey even(fromHex(std::string(kModulus).substr(0, 63).append("e").c_str()),
                              VnLong(3u));
    EXPECT_FALSE(even.usable());
    const VnRsaPublicKey noExponent(fromHex(kModulus), VnLong());
    EXPECT_FALSE(noExponent.usable());
    EXPECT_TRUE(builtinKey().usable());
}

TEST(VnRsaTest, RoundTripWithGeneratedKeys) {
    std::string allBytes;
    for (int b = 1; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    const std::string texts[] = {"a",
                                 "sixteen bytes!!!",
                                 "seventeen bytes!!",
                                 "p\xc3\xa4sswort",
                                 std::string(100, '\xff'),
                                 allBytes};
    for (unsigned seed : {1u, 2u, 3u}) {
        const VnRsaPrivateKey key = generatedKey(seed);
        SCOPED_TRACE(seed);
        EXPECT_GE(key.modulus().value().bits(), 250u);
        const VnRsaPublicKey pub = key.publicKey();
        ASSERT_TRUE(pub.usable());
        EXPECT_EQ(pub.blockDigits(), 64u);
        for (const std::string& text : texts) {
            const VnString plain(text.c_str());
            const VnString cipher = pub.encrypt(plain);
            EXPECT_EQ(cipher.length(), 64 * ((plain.length() + 15) / 16));
            const VnString back = key.decrypt(cipher);
            EXPECT_EQ(std::string(back.value()), text);
            EXPECT_TRUE(back.secure());
        }
        // Zero bytes, being padding, do not come back.
        const VnString withZero("ab\0cd", 5);
        EXPECT_EQ(std::string(key.decrypt(pub.encrypt(withZero)).value()), "abcd");
        // Garbage input decrypts to something without failing.
        key.decrypt(VnString("not hex at all, and of odd length!"));
    }
}

TEST(VnRsaTest, PasswordKeyIsASettingWithTheBuiltinDefault) {
    VnRsaPublicKey::resetPasswordKey();
    VnString n;
    VnString e;
    VnRsaPublicKey::passwordKeyText(n, e);
    EXPECT_EQ(std::string(n.value()), VnRsaPublicKey::kBuiltinModulus);
    EXPECT_EQ(std::string(e.value()), "0000c351");
    EXPECT_EQ(std::string(VnRsaPublicKey::passwordKey().encrypt(VnString("abc")).value()),
              std::string(defaultKey().encrypt(VnString("abc")).value()));

    const VnRsaPrivateKey own = generatedKey(7);
    std::string ownModulus = own.modulus().stringvalue().value();
    std::string ownExponent = own.exponent().stringvalue().value();
    ASSERT_EQ(ownModulus.size(), 64u);
    ASSERT_EQ(ownExponent.size(), 8u);
    EXPECT_TRUE(VnRsaPublicKey::setPasswordKey(VnString(ownModulus.c_str()),
                                               VnString(ownExponent.c_str())));
    const VnString cipher = VnRsaPublicKey::passwordKey().encrypt(VnString("hunter2"));
    EXPECT_EQ(std::string(own.decrypt(cipher).value()), "hunter2");

    // Malformed settings leave the key as it was.
    const char* badModuli[] = {"", "123", "zz",
                               "0000000000000000000000000000000000000000000000000000000000000001"};
    for (const char* bad : badModuli) {
        EXPECT_FALSE(VnRsaPublicKey::setPasswordKey(VnString(bad), VnString("0000c351")));
    }
    EXPECT_FALSE(VnRsaPublicKey::setPasswordKey(VnString(kModulus), VnString("c351")));
    EXPECT_FALSE(VnRsaPublicKey::setPasswordKey(VnString(kModulus), VnString("00000000")));
    VnRsaPublicKey::passwordKeyText(n, e);
    EXPECT_EQ(std::string(n.value()), ownModulus);

    VnRsaPublicKey::resetPasswordKey();
    VnRsaPublicKey::passwordKeyText(n, e);
    EXPECT_EQ(std::string(n.value()), VnRsaPublicKey::kBuiltinModulus);
}

TEST(VnRsaTest, PasswordKeyIsSafeAcrossThreads) {
    // Readers see the same key before and after each of the writer's sets.
    ASSERT_TRUE(VnRsaPublicKey::setPasswordKey(VnString(kModulus), VnString("0000c351")));
    const std::string expected = builtinKey().encrypt(VnString("abc")).value();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&expected, t] {
            for (int i = 0; i < 50; ++i) {
                if (t == 0) {
                    VnRsaPublicKey::setPasswordKey(VnString(kModulus), VnString("0000c351"));
                } else {
                    EXPECT_EQ(
                        std::string(VnRsaPublicKey::passwordKey().encrypt(VnString("abc")).value()),
                        expected);
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    VnRsaPublicKey::resetPasswordKey();
}
