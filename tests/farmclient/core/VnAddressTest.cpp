/*
 * Checks how IPv4 and MAC addresses are validated, parsed, printed and streamed, and does a short
 * round trip of the intro record. Validation and parsing are tested apart because they disagree on
 * purpose in the tables: text that isaddress refuses may still build an address. The stream tests
 * pack one object and unpack the bytes into a second, then look at the value and the blank mark
 * separately, since the two do not have to move together.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ScratchDir.h"
#include "core/VnAddress.h"
#include "core/VnIntro.h"
#include "core/VnMacAddress.h"
#include "core/VnMacAddressList.h"

namespace {

// Valid text has exactly four groups of digits with values from 0 to 255 and nothing before or
// after. Leading zeros do not count against a group, however many there are, so "0000000001"
// passes as 1.
TEST(VnAddress, IsAddress) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"1.2.3.4", true},
        {"001.002.003.004", true},
        {"255.255.255.255", true},
        {"0.0.0.0", true},
        {"0000000001.0.0.0", true},
        {"1.2.3", false},
        {"1.2.3.4.", false},
        {"256.0.0.1", false},
        {"", false},
        {"1.2.3.4 ", false},
        {" 1.2.3.4", false},
        {"1..3.4", false},
        {"1.2.3.4.5", false},
        {"a.b.c.d", false},
        {"1.2.3.-4", false},
        {"99999999999.1.1.1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnAddress::isaddress(VnString(c.text)), c.ok) << "'" << c.text << "'";
    }
}

// Missing groups become 0, other separators work like dots, and a group keeps its low eight bits:
// 300 - 256 = 44. The row of twenty nines gives 255, because 10^20 is a multiple of 256 and one
// less ends in the byte 255.
TEST(VnAddress, ParsingIsLenient) {
    struct Case {
        const char* text;
        const char* dotted;
    } cases[] = {
        {"192.168.1.10", "192.168.1.10"},
        {"192.168.001.010", "192.168.1.10"},
        {"10.1", "10.1.0.0"},
        {"300.1.1.1", "44.1.1.1"},
        {"", "0.0.0.0"},
        {"10-20 30", "10.20.30.0"},
        {"99999999999999999999.0.0.1", "255.0.0.1"},
    };
    for (const Case& c : cases) {
        VnAddress a(VnString(c.text));
        EXPECT_EQ(a.stringvalue().str(), c.dotted) << "'" << c.text << "'";
        EXPECT_FALSE(a.blank()) << c.text;
    }
    // A fifth group leaves the address as it was.
    for (const char* text : {"1.2.3.4.5", "1.2.3.4.", "1.2.3.4 ", "1 2 3 4 5", "....."}) {
        VnAddress a(VnString("9.9.9.9"));
        EXPECT_FALSE(a.copy(VnString(text))) << text;
        EXPECT_EQ(a.stringvalue().str(), "9.9.9.9") << text;
        // The constructor has no earlier value to keep, so the same text leaves the new address
        // blank.
        VnAddress fresh{VnString(text)};
        EXPECT_TRUE(fresh.blank()) << text;
    }
    // Groups with leading zeros are read as decimal, not octal: 010 is 10 and not 8.
    EXPECT_EQ(VnAddress(VnString("192.168.001.010")).value(),
              VnAddress(VnString("192.168.1.10")).value());
}

TEST(VnAddress, ValuesAndForms) {
    const VnAddress a(VnString("10.0.0.255"));
    EXPECT_EQ(a.value(), 0x0A0000FFu);
    EXPECT_EQ(a.hexvalue().str(), "0A.00.00.FF");
    EXPECT_EQ(VnAddress(VnString("192.168.1.5")).hexvalue().str(), "C0.A8.01.05");
    // This value does not fit a positive int, so the cast makes it negative; the address must
    // still show the same 32 bits.
    const VnAddress high(static_cast<int>(0xC0A80105u));
    EXPECT_EQ(high.stringvalue().str(), "192.168.1.5");
    EXPECT_FALSE(high.blank());

    VnAddress d;
    EXPECT_TRUE(d.blank());
    EXPECT_EQ(d.value(), 0u);
    VnAddress copy(a);
    EXPECT_EQ(copy.value(), a.value());
    EXPECT_FALSE(copy.blank());
    copy.wipe();
    EXPECT_TRUE(copy.blank());
    EXPECT_EQ(copy.value(), 0u);
    copy = a;
    EXPECT_FALSE(copy.blank());

    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "10.0.0.255");
}

TEST(VnAddress, DecodingKeepsTheBlankMark) {
    VnAddress source(VnString("10.0.0.1"));
    source.pack();
    // The length 12 is given because the expected bytes contain zeros, and a string built without
    // it would end at the first one.
    EXPECT_EQ(std::string(source.packContents(), source.packSize()),
              std::string("\0\0\0\1\0\1\0\1\x0A\0\0\1", 12));
    VnAddress blank;
    ASSERT_EQ(blank.unpack(source.packContents(), source.packSize()), 0);
    EXPECT_EQ(blank.stringvalue().str(), "10.0.0.1");
    // Unpacking fills in the value but leaves the mark as it was, so a blank object stays blank
    // while holding 10.0.0.1. Code that decodes an address cannot use blank() to ask whether one
    // arrived.
    EXPECT_TRUE(blank.blank());

    // Addresses above 127.255.255.255 travel as negative int32 and come back.
    VnAddress high(VnString("200.1.2.3"));
    high.packXML();
    // packXML() leaves out the outer pack element that unpackXML() is given here, so the test adds
    // it.
    const std::string wrapped =
        "<pack>\n" + std::string(high.packContents(), high.packSize()) + "\n</pack>";
    VnAddress back(VnString("1.1.1.1"));
    ASSERT_EQ(back.unpackXML(wrapped.data(), static_cast<int>(wrapped.size())), 0);
    EXPECT_EQ(back.stringvalue().str(), "200.1.2.3");
    EXPECT_EQ(high.typeXML().str(), "address");
    EXPECT_EQ(high.type(), 13);
}

// A numeric address comes back as itself, and a name that cannot be resolved gives a blank
// address. The top level name "invalid" is reserved, so it does not exist in public DNS.
TEST(VnAddress, HostnameLookUp) {
    const VnAddress numeric = VnAddress::hostname(VnString("127.0.0.1"));
    EXPECT_FALSE(numeric.blank());
    EXPECT_EQ(numeric.stringvalue().str(), "127.0.0.1");
    EXPECT_TRUE(VnAddress::hostname(VnString("no such host.invalid")).blank());
}

// Six hexadecimal groups joined by colons are required, each at most ff in value. Length does not
// matter: "000ff" passes, while "100" is 256 and fails.
TEST(VnMacAddress, IsAddress) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"00:1b:21:0a:0b:0c", true},
        {"00:1B:21:0A:0B:0C", true},
        {"0:1:2:3:4:5", true},
        {"000ff:1:2:3:4:5", true},
        {"00:1b:21:0a:0b:0c:", false},
        {"00:1b:21:0a:0b:0cx", false},
        {"00:1b:21:0a:0b", false},
        {"00:1b:21:0a:0b:0c:0d", false},
        {"100:1:2:3:4:5", false},
        {"00::21:0a:0b:0c", false},
        {"", false},
        {"g0:1:2:3:4:5", false},
        {"00-1b-21-0a-0b-0c", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VnMacAddress::isaddress(VnString(c.text)), c.ok) << "'" << c.text << "'";
    }
}

// Each group is written as two upper case digits, and the number of groups is kept, so "aa:bb"
// stays two groups long. A lone digit gets a zero in front, an empty group becomes 00, and empty
// text becomes six zero groups. An address whose groups are all zero is blank.
TEST(VnMacAddress, Normalisation) {
    struct Case {
        const char* text;
        const char* value;
        bool blank;
    } cases[] = {
        {"0:1b:21:a:b:c", "00:1B:21:0A:0B:0C", false},
        {"00:1b:21:0a:0b:0c", "00:1B:21:0A:0B:0C", false},
        {"aa:bb", "AA:BB", false},
        {"0:0:0:0:0:0", "00:00:00:00:00:00", true},
        {"00:00:00:00:00:00", "00:00:00:00:00:00", true},
        {"", "00:00:00:00:00:00", true},
        {"abc:1", "AB:01", false},        // only the first two characters count
        {"1z:z1:zz", "10:01:00", false},  // another character counts as 0
        {"ff:", "FF:00", false},
        {"::7", "00:00:07", false},
    };
    for (const Case& c : cases) {
        const VnMacAddress m{VnString(c.text)};
        EXPECT_EQ(m.value().str(), c.value) << "'" << c.text << "'";
        EXPECT_EQ(m.blank(), c.blank) << "'" << c.text << "'";
    }
    std::ostringstream os;
    os << VnMacAddress();
    EXPECT_EQ(os.str(), "00:00:00:00:00:00");
}

TEST(VnMacAddress, StreamsCarryTheTextAsSent) {
    VnMacAddress m{VnString("0:1b:21:a:b:c")};
    m.pack();
    VnMacAddress back;
    ASSERT_EQ(back.unpack(m.packContents(), m.packSize()), 0);
    EXPECT_EQ(back.value().str(), "00:1B:21:0A:0B:0C");

    // A peer's text is kept as it came; blank() still reads its parts.
    VnMacAddress raw;
    VnPack& asPack = raw;
    // The explicit length 12 keeps the zero bytes; the last four of them hold 4, the length of the
    // text that follows.
    const std::string bytes = std::string("\0\0\0\1\0\1\0\3\0\0\0\4", 12) + "0:00";
    ASSERT_EQ(asPack.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    // Decoding does not normalise as the constructor does, so "0:00" is not rewritten as "00:00".
    // Comparing a received address as text can therefore miss an equal one.
    EXPECT_EQ(raw.value().str(), "0:00");
    EXPECT_TRUE(raw.blank());

    VnMacAddressList list;
    list.push(new VnMacAddress(VnString("aa:bb:cc:dd:ee:ff")));
    list.push(new VnMacAddress());
    list.pack();
    VnMacAddressList listBack;
    ASSERT_EQ(listBack.unpack(list.packContents(), list.packSize()), 0);
    ASSERT_EQ(listBack.length(), 2);
    EXPECT_EQ(listBack.get(0)->value().str(), "AA:BB:CC:DD:EE:FF");
    EXPECT_TRUE(listBack.get(1)->blank());
    EXPECT_EQ(list.type(), 177);
    EXPECT_EQ(list.typeXML().str(), "macaddress_list");
    EXPECT_EQ(m.type(), 155);
    EXPECT_EQ(m.typeXML().str(), "macaddress");
}

TEST(VnIntro, ValueRoundTrips) {
    VnIntro intro(VnString("hello supervisor"));
    EXPECT_EQ(intro.value().str(), "hello supervisor");
    intro.packXML();
    const std::string xml(intro.packContents(), intro.packSize());
    EXPECT_NE(xml.find("<values>hello supervisor</values>"), std::string::npos);
    const std::string wrapped = "<pack>\n" + xml + "\n</pack>";
    VnIntro back;
    ASSERT_EQ(back.unpackXML(wrapped.data(), static_cast<int>(wrapped.size())), 0);
    EXPECT_EQ(back.value().str(), "hello supervisor");
    back.value(VnString("other"));
    VnIntro copied(back);
    EXPECT_EQ(copied.value().str(), "other");
    EXPECT_EQ(intro.type(), 170);
    EXPECT_EQ(intro.typeXML().str(), "intro");
}

}  // namespace
