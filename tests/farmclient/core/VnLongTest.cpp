/*
 * Checks big integer arithmetic from the bottom up: the growing array of 32-bit words, the shifts
 * on an unsigned value, then signed numbers with their text forms, division, gcd, modular inverse
 * and modular power. Small cases are compared with known results or with the compiler's own long
 * long arithmetic. Large ones are checked by identities that must hold whatever the digits are,
 * such as q * b + r = a. Most results are compared as hexadecimal text or through cf, which gives
 * -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/VnLong.h"
#include "core/VnUnit.h"
#include "core/monty.h"

namespace {

VnLong fromHex(const char* text) {
    VnLong v;
    v.hex(text);
    return v;
}

VnLong fromDec(const char* text) {
    VnLong v;
    v.decimal(text);
    return v;
}

// The magnitude goes in as decimal text and the sign is set afterwards, so -7 is read as "7" and
// then marked negative. For 0 the flag stays false.
VnLong signedValue(long long x) {
    VnLong v;
    v.decimal(std::to_string(x < 0 ? -x : x).c_str());
    v.negative(x < 0);
    return v;
}

// The string is copied out before the temporary that stringvalue returns is destroyed.
std::string str(const VnLong& v) {
    return v.stringvalue().value();
}

}  // namespace

TEST(VnUnitTest, SetGrowsZeroFillsAndTrims) {
    VnUnit u;
    EXPECT_EQ(u.length(), 0u);
    u.set(5, 0);  // beyond the storage, zero: nothing
    EXPECT_EQ(u.length(), 0u);
    u.set(3, 7);
    EXPECT_EQ(u.length(), 4u);
    EXPECT_EQ(u.get(0), 0u);
    EXPECT_EQ(u.get(3), 7u);
    EXPECT_EQ(u.get(100), 0u);
    // Words 0 to 2 were only zero fill, so clearing word 3 takes the length from 4 straight to 0,
    // not to 3. Length is the position of the highest nonzero word plus one.
    u.set(3, 0);  // the top word becomes zero: length shrinks past it
    EXPECT_EQ(u.length(), 0u);
    u.set(1, 9);
    u.clear();
    EXPECT_EQ(u.length(), 0u);
    EXPECT_EQ(u.get(1), 0u);
}

TEST(VnUnitTest, FastMulKeepsOnlyTheLowBits) {
    VnUnit x;
    x.set(0, 0xffffffffu);
    x.set(1, 0xffffffffu);
    VnUnit full;
    full.fast_mul(x, x, 128);  // (2^64-1)^2 = 2^128 - 2^65 + 1
    EXPECT_EQ(full.length(), 4u);
    EXPECT_EQ(full.get(0), 1u);
    EXPECT_EQ(full.get(1), 0u);
    EXPECT_EQ(full.get(2), 0xfffffffeu);
    EXPECT_EQ(full.get(3), 0xffffffffu);

    VnUnit low;
    low.fast_mul(x, x, 36);  // only the low 36 bits: word 0 and 4 bits of word 1
    // The full product has the words 1, 0, fffffffe, ffffffff from the lowest up. The 4 bits kept
    // of word 1 are zero, so the length is trimmed to 1.
    EXPECT_EQ(low.length(), 1u);
    EXPECT_EQ(low.get(0), 1u);

    VnUnit none;
    none.fast_mul(x, x, 0);
    EXPECT_EQ(none.length(), 0u);

    // The result is also both operands, so the product must not overwrite words that are still to
    // be read.
    x.fast_mul(x, x, 64);  // aliasing operands
    EXPECT_EQ(x.length(), 1u);
    EXPECT_EQ(x.get(0), 1u);
}

TEST(VnLongTest, StringValueWritesWholeWords) {
    EXPECT_EQ(str(VnLong()), "0");
    EXPECT_EQ(str(VnLong(1u)), "00000001");
    EXPECT_EQ(str(VnLong(255u)), "000000ff");
    // Text is written in groups of eight digits, one per 32-bit word: 2^32 needs a second word and
    // gives sixteen digits. Zero is the exception, a single "0", and it never shows a minus sign.
    EXPECT_EQ(str(fromHex("100000000")), "0000000100000000");
    EXPECT_EQ(str(signedValue(-2)), "-00000002");
    VnLong negativeZero;
    negativeZero.negative(true);
    EXPECT_EQ(str(negativeZero), "0");
}

TEST(VnLongTest, HexSkipsEverythingButHexDigits) {
    // The leading 0 counts as a digit and only the x is skipped, which leaves 01f, or 31. A minus
    // sign is skipped the same way, so hex text cannot make a negative number.
    EXPECT_EQ(static_cast<unsigned>(fromHex("0x1f")), 31u);
    EXPECT_EQ(static_cast<unsigned>(fromHex("-1F")), 31u);
    EXPECT_FALSE(fromHex("-1F").negative());
    EXPECT_EQ(str(fromHex("de:ad be-ef")), "deadbeef");
    // The 22 digits fill three words, so two zeros are added in front to make 24.
    EXPECT_EQ(str(fromHex("0123456789ABCDEFabcdef")), "000123456789abcdefabcdef");
    EXPECT_TRUE(fromHex("").is_zero());
    EXPECT_TRUE(fromHex(nullptr).is_zero());
}

TEST(VnLongTest, DecimalReadsDigitsAndSkipsTheRest) {
    EXPECT_EQ(str(fromDec("4294967296")), "0000000100000000");
    // This is 2^128 - 1, four words with all bits set, so a carry lost between words while reading
    // would show.
    EXPECT_EQ(str(fromDec("340282366920938463463374607431768211455")),
              "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(static_cast<unsigned>(fromDec("1,234")), 1234u);
    EXPECT_TRUE(fromDec("abc").is_zero());
    EXPECT_TRUE(fromDec(nullptr).is_zero());
}

TEST(VnLongTest, SignedArithmeticTable) {
    struct Case {
        long long a, b;
    };
    // The pairs cover all sign combinations, a zero dividend, equal operands, results of zero and
    // dividends smaller than the divisor. For example -7 / 2 is -3 with remainder -1, while 7 / -2
    // is -3 with remainder 1.
    const Case cases[] = {{3, 5},  {-7, 3},    {-7, 2},  {7, -2},  {-7, -2},  {0, 5},   {5, 5},
                          {-5, 5}, {12345, 1}, {-1, -1}, {100, 7}, {-100, 7}, {7, 100}, {-7, 100}};
    for (const Case& c : cases) {
        const VnLong a = signedValue(c.a);
        const VnLong b = signedValue(c.b);
        SCOPED_TRACE(std::to_string(c.a) + " op " + std::to_string(c.b));
        EXPECT_EQ((a + b).cf(signedValue(c.a + c.b)), 0);
        EXPECT_EQ((a - b).cf(signedValue(c.a - c.b)), 0);
        EXPECT_EQ((a * b).cf(signedValue(c.a * c.b)), 0);
        // C++ truncates toward zero and gives the remainder the dividend's sign,
        // as the big integer does.
        EXPECT_EQ((a / b).cf(signedValue(c.a / c.b)), 0);
        EXPECT_EQ((a % b).cf(signedValue(c.a % c.b)), 0);
    }
    EXPECT_EQ(str(VnLong(3u) - VnLong(5u)), "-00000002");
    EXPECT_EQ(str(signedValue(-7) % VnLong(3u)), "-00000001");
    EXPECT_EQ(str(signedValue(-7) / VnLong(2u)), "-00000003");
}

TEST(VnLongTest, CompareBySignedValue) {
    EXPECT_EQ(signedValue(-5).cf(signedValue(-3)), -1);
    EXPECT_EQ(signedValue(-3).cf(signedValue(-5)), 1);
    EXPECT_EQ(signedValue(-1).cf(VnLong(1u)), -1);
    EXPECT_EQ(VnLong(2u).cf(VnLong(2u)), 0);
    VnLong negativeZero;
    negativeZero.negative(true);
    EXPECT_EQ(negativeZero.cf(VnLong()), 0);
    // 2^32 has a low word of 0 against ffffffff, so the number of words has to decide before the
    // words themselves do.
    EXPECT_EQ(fromHex("100000000").cf(VnLong(0xffffffffu)), 1);
}

TEST(VnLongTest, ZeroDivisorGivesZeroQuotientAndTheDividendAsRemainder) {
    const VnLong x = fromHex("123456789abcdef0123");
    // Dividing by zero does not fail. With quotient 0 and remainder x, the rule a = q * b + r
    // still holds for b = 0.
    EXPECT_TRUE((x / VnLong()).is_zero());
    EXPECT_EQ((x % VnLong()).cf(x), 0);
    EXPECT_TRUE((VnLong() / VnLong()).is_zero());
    VnLong y(x);
    y /= VnLong();
    EXPECT_TRUE(y.is_zero());
}

TEST(VnLongTest, DivisionMatchesMultiplicationOnLargeValues) {
    // The seed is fixed, so a failing round comes back on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 50; ++round) {
        VnLong a;
        VnLong b;
        const int aw = 1 + static_cast<int>(rng() % 12);
        const int bw = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < aw; ++i) {
            a.value().set(i, rng());
        }
        for (int i = 0; i < bw; ++i) {
            // Setting the low bit keeps each word of the divisor nonzero, so it is never zero and
            // has exactly bw words. The dividend may be shorter than the divisor; the quotient is
            // then 0 and the remainder is a.
            b.value().set(i, rng() | 1u);
        }
        const VnLong q = a / b;
        const VnLong r = a % b;
        EXPECT_EQ((q * b + r).cf(a), 0);
        EXPECT_LT(r.cf(b), 0);
        EXPECT_FALSE(r.negative());
    }
}

TEST(VnLongTest, ShiftsCrossWordBoundaries) {
    VnLongValue v(1u);
    // Bit 95 is the top bit of the third word. Shifting right by 63 moves it to bit 32, just
    // inside the second word, and the shift without an argument moves it by one more, to bit 31 of
    // the first.
    v.shl(95);
    EXPECT_EQ(v.bits(), 96u);
    EXPECT_TRUE(v.test(95));
    EXPECT_FALSE(v.test(94));
    v.shr(63);
    EXPECT_EQ(v.bits(), 33u);
    v.shr();
    EXPECT_EQ(v.bits(), 32u);
    v.shr(40);
    EXPECT_TRUE(v.is_zero());
}

TEST(VnLongTest, GcdAndModularInverse) {
    EXPECT_EQ(static_cast<unsigned>(gcd(VnLong(12u), VnLong(18u))), 6u);
    EXPECT_EQ(static_cast<unsigned>(gcd(VnLong(17u), VnLong(5u))), 1u);
    EXPECT_EQ(static_cast<unsigned>(gcd(VnLong(0u), VnLong(9u))), 9u);
    EXPECT_EQ(static_cast<unsigned>(gcd(VnLong(9u), VnLong(0u))), 9u);
    EXPECT_TRUE(gcd(VnLong(), VnLong()).is_zero());

    EXPECT_EQ(str(modinv(VnLong(3u), VnLong(11u))), "00000004");
    EXPECT_EQ(static_cast<unsigned>(modinv(VnLong(10u), VnLong(17u))), 12u);
    // A negative argument is taken into the range of the modulus: -3 is 8 modulo 11, and 8 * 7 =
    // 56 = 5 * 11 + 1, so the inverse is 7.
    EXPECT_EQ(static_cast<unsigned>(modinv(signedValue(-3), VnLong(11u))), 7u);
    // No inverse, or no modulus: 0 rather than a meaningless number.
    EXPECT_TRUE(modinv(VnLong(6u), VnLong(9u)).is_zero());
    EXPECT_TRUE(modinv(VnLong(3u), VnLong()).is_zero());
    EXPECT_TRUE(modinv(VnLong(), VnLong(7u)).is_zero());

    const VnLong m = fromHex("d0f65154dadee2af3abfab6ad4415105183089beca548dfbc49a39838400a61d");
    const VnLong a = fromHex("123456789abcdef");
    EXPECT_EQ(((a * modinv(a, m)) % m).cf(VnLong(1u)), 0);
}

TEST(VnLongTest, ModularExponentiation) {
    EXPECT_EQ(static_cast<unsigned>(modexp(VnLong(4u), VnLong(13u), VnLong(497u))), 445u);
    EXPECT_EQ(static_cast<unsigned>(modexp(VnLong(2u), VnLong(10u), VnLong(1000u))), 24u);  // even
    EXPECT_EQ(static_cast<unsigned>(modexp(VnLong(5u), VnLong(0u), VnLong(7u))), 1u);
    // Everything is 0 modulo 1, and a zero modulus gives 0 as well instead of failing.
    EXPECT_TRUE(modexp(VnLong(5u), VnLong(3u), VnLong(1u)).is_zero());
    EXPECT_TRUE(modexp(VnLong(5u), VnLong(3u), VnLong()).is_zero());
    // (-2)^3 is -8, which is 6 modulo 7: the result is brought into 0 to m - 1 rather than keeping
    // the sign.
    EXPECT_EQ(static_cast<unsigned>(modexp(signedValue(-2), VnLong(3u), VnLong(7u))), 6u);
    EXPECT_EQ(static_cast<unsigned>(modexp(VnLong(1000u), VnLong(3u), VnLong(7u))), 6u);  // x > m

    // Fermat on a 127-bit Mersenne prime, and Montgomery against the plain road.
    const VnLong p = fromHex("7fffffffffffffffffffffffffffffff");
    const VnLong a = fromHex("123456789abcdef0fedcba9876543210");
    EXPECT_EQ(modexp(a, p - VnLong(1u), p).cf(VnLong(1u)), 0);
    const VnLong m = fromHex("d0f65154dadee2af3abfab6ad4415105183089beca548dfbc49a39838400a61d");
    const VnLong e = fromHex("c351");
    VnLong plain(1u);
    // The exponent 21 is small enough to multiply out one factor at a time, reducing after each
    // step, which gives a result independent of modexp.
    for (int i = 0; i < 21; ++i) {
        plain = (plain * a) % m;
    }
    EXPECT_EQ(plain.cf(modexp(a, VnLong(21u), m)), 0);
    // Montgomery reduction needs an odd modulus, and 2m is even. Since m divides 2m, reducing that
    // result modulo m must give the same number as working modulo m directly.
    EXPECT_EQ(modexp(a, e, m).cf(modexp(a, e, m * VnLong(2u)) % m), 0);
}
