/*
 * Pins down the behaviour of VnString: the difference between undefined and empty, appending and
 * growth, comparison, derived texts, number conversion and wiping of secure strings. Most tests
 * build a string, apply operations and compare str() with a literal. Sources that lie inside the
 * string's own buffer get special attention, because growing or overwriting that buffer could
 * destroy them midway. The last tests check that number texts depend neither on the process locale
 * nor on other threads.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/VnString.h"

namespace {

TEST(VnString, ConstructionAndDefinedness) {
    // An undefined string still reads as an empty text of length 0, so isundef() is the way to
    // tell it from a defined empty one.
    VnString undef;
    EXPECT_TRUE(undef.isundef());
    EXPECT_STREQ(undef.value(), "");
    EXPECT_EQ(undef.length(), 0);
    EXPECT_EQ(undef.type(), 72);

    VnString emptyText("");
    EXPECT_FALSE(emptyText.isundef());
    EXPECT_EQ(emptyText.length(), 0);

    VnString fromEmpty;
    fromEmpty = VnString();
    EXPECT_TRUE(fromEmpty.isundef());
    // Copying zero characters does not define an undefined string, whereas assigning the literal
    // "" below does.
    fromEmpty.copy("", 0);
    EXPECT_TRUE(fromEmpty.isundef());
    fromEmpty = "";
    EXPECT_FALSE(fromEmpty.isundef());

    VnString s("abc");
    // The casts choose the overload, as a bare nullptr would fit both pointer types. A null source
    // leaves the old text in place.
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.str(), "abc");
    s = static_cast<const VnString*>(nullptr);
    EXPECT_EQ(s.str(), "abc");
    s = s.value();  // own buffer: no-op
    EXPECT_EQ(s.str(), "abc");
    // A negative length counts as zero: the text is emptied, yet the string remains defined.
    s.copy("xyz", -3);
    EXPECT_EQ(s.length(), 0);
    EXPECT_FALSE(s.isundef());

    EXPECT_EQ(VnString(42).str(), "42");
    EXPECT_EQ(VnString(-7).str(), "-7");
    EXPECT_EQ(VnString(1.5f).str(), "1.500000");
    EXPECT_EQ(VnString(9000000000LL).str(), "9000000000");
    VnString c;
    // Must pick the character overload; taken as an integer, 'x' would give "120".
    c = 'x';
    EXPECT_EQ(c.str(), "x");
    VnString f;
    EXPECT_EQ(f.floatvalue(2.25f).str(), "2.250000");
}

TEST(VnString, EmbeddedZeroKeepsLengthButComparesCText) {
    const char raw[] = {'a', '\0', 'b'};
    VnString s(raw, 3);
    EXPECT_EQ(s.length(), 3);
    EXPECT_STREQ(s.value(), "a");
    VnString t(raw, 3);
    // Changes a byte behind the embedded zero, which the comparison does not reach.
    t.set(2, 'c');
    EXPECT_TRUE(s == t);  // equal lengths, C texts "a" and "a"
    EXPECT_EQ(s.integervalue(), 0);
}

TEST(VnString, AppendingAndFormatting) {
    VnString s;
    s += 'a';
    s += "bc";
    s += VnString("d");
    // Neither a null pointer nor an undefined string adds anything, so the text is still "abcd"
    // before 12 is appended.
    s += static_cast<const VnString*>(nullptr);
    s += VnString();
    s += 12;
    s += 0.5f;
    s += 123456789012LL;
    // The length limits what is taken: one 'z' of the two. With a null source the length 5 on the
    // next line is ignored.
    s.append("zz", 1);
    s.append(static_cast<const char*>(nullptr), 5);
    EXPECT_EQ(s.str(), "abcd120.500000123456789012z");

    VnString p;
    // The second argument is a minimum width, filled on the left with '0' unless another character
    // is given: 7 in width 3 becomes "007".
    p.integervalue(7, 3);
    EXPECT_EQ(p.str(), "007");
    VnString q;
    q.integervalue(42, 5, '*');
    EXPECT_EQ(q.str(), "***42");
    VnString wide;
    // A large width guards against a fixed-size formatting buffer: 199 fill characters and one
    // digit.
    wide.integervalue(1, 200);
    EXPECT_EQ(wide.length(), 200);
    EXPECT_EQ(VnString::padded_int(5, 2).str(), "05");
    VnString h;
    // The char form appends two digits. 0xA0 is negative where char is signed, and must still give
    // "A0" without sign extension.
    h.hexvalue(0x3F).hexvalue(static_cast<char>(0xA0));
    EXPECT_EQ(h.str(), "3FA0");

    EXPECT_EQ((VnString("a") + VnString("b")).str(), "ab");
    EXPECT_EQ(("x" + VnString("y")).str(), "xy");
    EXPECT_EQ((VnString("n") + 3).str(), "n3");
    EXPECT_EQ((3 + VnString("n")).str(), "3n");
    EXPECT_EQ((VnString("f") + 1.0f).str(), "f1.000000");
}

TEST(VnString, GrowthKeepsContentAcrossManyAppends) {
    VnString s;
    std::string ref;
    for (int i = 0; i < 5000; ++i) {
        s += static_cast<char>('a' + i % 26);
        ref += static_cast<char>('a' + i % 26);
    }
    // The source pointer refers to the buffer that may be replaced during growth, so the old
    // characters have to survive until they are copied. The length goes from 5000 to 10000.
    s.append(s.value(), s.length());  // self-append while growing
    ref += ref;
    EXPECT_EQ(s.str(), ref);
    // Source and destination overlap here; taking three characters from offset 2 gives "cde".
    s.copy(s.value() + 2, 3);  // source inside own buffer
    EXPECT_EQ(s.str(), ref.substr(2, 3));
}

// Decoded texts get a buffer just their size; it must still behave like any
// other string afterwards (growth, own-buffer sources, the secure flag).
TEST(VnString, FittedCopiesGrowAndKeepTheSecureFlag) {
    VnString s;
    s.copyFitted("abc", 3);
    EXPECT_EQ(s.str(), "abc");
    // The fitted buffer was sized for three characters, so this append has to grow it.
    s += "defgh";
    s.append(s.value(), s.length());
    EXPECT_EQ(s.str(), "abcdefghabcdefgh");
    // Offset 8 is where the second "abcdefgh" starts, hence "abcd".
    s.copyFitted(s.value() + 8, 4);  // source inside own buffer
    EXPECT_EQ(s.str(), "abcd");
    s.copyFitted("xy", 0);  // nothing taken: emptied, still defined
    EXPECT_EQ(s.length(), 0);
    EXPECT_FALSE(s.isundef());

    VnString secret;
    // Set before the copy, to show that replacing the text does not clear the flag.
    secret.secure(1);
    secret.copyFitted("password", 8);
    EXPECT_EQ(secret.secure(), 1);
    EXPECT_EQ(secret.str(), "password");
    secret.secure(2);  // any true value is the flag
    EXPECT_EQ(secret.secure(), 1);
}

TEST(VnString, AccessAndTests) {
    VnString s("ab\tc");
    EXPECT_EQ(s.get(0), 'a');
    // Reads outside the text give 0 on both sides; index 4 equals the length and is already
    // outside.
    EXPECT_EQ(s.get(-1), 0);
    EXPECT_EQ(s.get(4), 0);
    s.set(0, 'A');
    // A write past the end is ignored and does not lengthen the string.
    s.set(9, 'x');
    EXPECT_EQ(s.str(), "Ab\tc");
    EXPECT_TRUE(s.hasspace());
    EXPECT_FALSE(s.multiline());
    EXPECT_TRUE(VnString("a\rb").multiline());
    EXPECT_TRUE(s.haschar('c'));
    EXPECT_FALSE(s.haschar('z'));
    EXPECT_TRUE(s.find(VnString("b\t")));
    // An undefined search text counts as found.
    EXPECT_TRUE(s.find(VnString()));
    EXPECT_FALSE(s.find(VnString("zz")));
    char* copy = s.copyvalue();
    EXPECT_STREQ(copy, "Ab\tc");
    delete[] copy;
    // Even an undefined string yields an allocated array holding just the terminator, so the
    // caller frees it the same way.
    char* undefCopy = VnString().copyvalue();
    EXPECT_STREQ(undefCopy, "");
    delete[] undefCopy;
    s.clear();
    EXPECT_EQ(s.length(), 0);
    EXPECT_FALSE(s.isundef());
}

TEST(VnString, IntegerAndFloatTests) {
    // A true result does not promise a digit: "-" passes both tests, and "+" and "." pass
    // isfloat(). A leading plus is accepted for floats alone, and blanks, exponents and a second
    // dot are refused by both.
    struct Case {
        const char* text;
        bool integer;
        bool floating;
    };
    const Case cases[] = {
        {"-", true, true},     {"007", true, true},   {"+5", false, true},
        {" 5", false, false},  {"", false, false},    {"+", false, true},
        {".", false, true},    {"-.5", false, true},  {"5.", false, true},
        {"12", true, true},    {"1e5", false, false}, {"1.2.3", false, false},
        {"5..", false, false}, {"5.a", false, false}, {"12a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnString(c.text).isinteger(), c.integer) << c.text;
        EXPECT_EQ(VnString(c.text).isfloat(), c.floating) << c.text;
    }
}

TEST(VnString, Comparison) {
    const VnString empty;
    const VnString a("a");
    const VnString b("b");
    EXPECT_TRUE(empty < a);
    EXPECT_FALSE(a < empty);
    // Undefined and defined-empty compare as equal, so neither is less than the other.
    EXPECT_FALSE(empty < VnString(""));
    EXPECT_TRUE(empty == VnString(""));
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= a);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(empty.cmp(a), -1);
    EXPECT_EQ(empty.cmp(VnString()), 0);
    EXPECT_EQ(a.cmp(empty), 1);
    // For two non-empty texts just the sign is checked, not a particular value.
    EXPECT_LT(a.cmp(b), 0);

    // Mode 1 ignores case and mode 0 compares exactly. Mode 2 rejects even identical texts, though
    // two empty strings match in each mode tried below.
    EXPECT_TRUE(VnString("HeLLo").compare(VnString("hello"), 1));
    EXPECT_FALSE(VnString("HeLLo").compare(VnString("hello"), 0));
    EXPECT_FALSE(VnString("same").compare(VnString("same"), 2));
    for (int mode : {0, 1, 2, 7}) {
        EXPECT_TRUE(VnString().compare(VnString(""), mode)) << mode;
    }
    EXPECT_FALSE(VnString("ab").compare(VnString("abc"), 1));
}

TEST(VnString, DerivedStrings) {
    const VnString s("Hello World");
    // A count beyond the end is cut to what is there, here 5 characters; starting exactly at the
    // end gives an empty string.
    EXPECT_EQ(s.substr(6, 100).str(), "World");
    EXPECT_EQ(s.substr(0, 5).str(), "Hello");
    EXPECT_EQ(s.substr(11, 2).length(), 0);
    EXPECT_EQ(s.tolower().str(), "hello world");
    EXPECT_EQ(s.toupper().str(), "HELLO WORLD");
    // The conversions return new strings and leave the source as it was.
    EXPECT_EQ(s.str(), "Hello World");

    EXPECT_EQ(VnString("a.b.c").replacevalue(".", "::", 1).str(), "a::b::c");
    // The last argument set to 0 makes the search ignore case; with 1, "AB" does not match "ab".
    EXPECT_EQ(VnString("xaby").replacevalue("AB", "-", 0).str(), "x-y");
    EXPECT_EQ(VnString("xaby").replacevalue("AB", "-", 1).str(), "xaby");
    // The search goes on behind the inserted text: the first "aa" becomes "a", the remaining "a"
    // is kept, giving "aa". Searching the result again would shrink it to "a".
    EXPECT_EQ(VnString("aaa").replacevalue("aa", "a", 1).str(), "aa");
    // An empty search text matches nothing, so there is no endless replacement.
    EXPECT_EQ(VnString("abc").replacevalue("", "x", 1).str(), "abc");
    EXPECT_EQ(VnString("ab").replacevalue("abc", "x", 1).str(), "ab");

    // The two bytes of the accented letter go as well as the control bytes; tab, carriage return
    // and line feed stay.
    EXPECT_EQ(VnString("caf\xc3\xa9\x01\x7f\t\r\nok").removecontrolchars().str(), "caf\t\r\nok");
    // A line feed that already follows a carriage return is not given a second one.
    EXPECT_EQ(VnString("\n\r\n").LFtoCRLF().str(), "\r\n\r\n");
    EXPECT_EQ(VnString("a\nb").LFtoCRLF().str(), "a\r\nb");
}

TEST(VnString, NumberParsing) {
    EXPECT_EQ(VnString().integervalue(), 0);
    EXPECT_EQ(VnString("  42abc").integervalue(), 42);
    EXPECT_EQ(VnString("x1").integervalue(), 0);
    EXPECT_EQ(VnString("-9000000000").longlongvalue(), -9000000000LL);
    EXPECT_FLOAT_EQ(VnString("2.5").floatvalue(), 2.5f);
    // A character that is no hex digit still takes a place, with value 0: 1 * 16 + 0 = 16.
    EXPECT_EQ(VnString("1G").hexvalue(), 16u);
    EXPECT_EQ(VnString("ff").hexvalue(), 255u);
    EXPECT_EQ(VnString("123456789").hexvalue(), 0x23456789u);  // wraps in 32 bits
    EXPECT_EQ(VnString().hexvalue(), 0u);
    // Two characters at most are used: 4 * 16 + 10 = 74, and the 7 is ignored.
    EXPECT_EQ(VnString("4a7").hexchar(), 74);
    EXPECT_EQ(VnString("c").hexchar(), 12);
}

TEST(VnString, NumbersIgnoreTheProcessLocale) {
    // The GUI runs under the user's locale; farm texts must not change.
    const char* chosen = nullptr;
    // German and French locales write a decimal comma, which would turn up in the text or stop the
    // parser at "1". The first one installed is used; with none, the checks run under the current
    // locale.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    EXPECT_EQ(VnString(1.5f).str(), "1.500000");
    EXPECT_FLOAT_EQ(VnString("1.5").floatvalue(), 1.5f);
    // The locale belongs to the process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
    (void)chosen;
}

TEST(VnString, SecureStringsCopyTheFlagAndWipe) {
    VnString secret("password");
    secret.secure(1);
    VnString copy(secret);
    EXPECT_EQ(copy.secure(), 1);
    VnString assigned;
    assigned = secret;
    EXPECT_EQ(assigned.secure(), 1);
    for (int i = 0; i < 100; ++i) {
        secret += 'x';  // growth zeroes the released arrays
    }
    EXPECT_EQ(secret.length(), 108);
    // Wiping zeroes the characters but keeps the length of 8 + 100, so both ends can be checked.
    secret.wipe();
    EXPECT_EQ(secret.length(), 108);
    EXPECT_EQ(secret.get(0), 0);
    EXPECT_EQ(secret.get(107), 0);
}

TEST(VnString, IndependentStringsAcrossThreads) {
    std::vector<std::thread> threads;
    // One int per thread: distinct elements may be written concurrently, which the packed bits of
    // a vector<bool> would not allow.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 2000; ++i) {
                VnString s;
                s += static_cast<float>(i) + 0.5f;
                // Text to float and back must give the same text. Values such as 1999.5 are exact
                // in a float, so rounding cannot spoil the comparison.
                good = good && VnString(s.floatvalue()) == s;
            }
            ok[t] = good ? 1 : 0;
        });
    }
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 1);
}

}  // namespace
