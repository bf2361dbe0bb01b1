/*
 * Checks the host and domain records: how text becomes host and port and back, and the exact field
 * order of the packed forms. Building a VnHostname from text stores it whole, while assigning
 * text, value() and copy() split it, so the way a record is filled decides what it holds. The
 * stream tests compare against bytes written out by hand and also unpack such bytes into a second
 * record.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnDomain.h"
#include "core/VnHostname.h"
#include "core/VnHostnameList.h"

namespace {

// pack() has to run first, since it makes the contents read here; the size is passed on because
// the bytes contain zeros.
std::string packed(VnPack& p) {
    p.pack();
    return std::string(p.packContents(), static_cast<size_t>(p.packSize()));
}

TEST(VnHostname, ConstructorKeepsTheTextButAssignmentParsesIt) {
    VnHostname built(VnString("render01:6000"));
    EXPECT_EQ(built.host().str(), "render01:6000");
    EXPECT_EQ(built.port(), 0);
    EXPECT_EQ(built.id(), -1);

    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"render01:6000", "render01", 6000},
        {"render01", "render01", 0},
        {":7000", "", 7000},
        {"", "", 0},
        {"render01:", "render01", 0},
        {"a:1:2", "a", 1},
        {"a:x", "a", 0},
    };
    for (const auto& c : cases) {
        // Port 1 and id 9 are set beforehand: text without a usable port must bring the port back
        // to 0, while the id stays. In "a:1:2" the port ends at the second colon.
        VnHostname h(VnString("old"), 1, 9);
        h = VnString(c.text);
        EXPECT_EQ(h.host().str(), c.host) << c.text;
        EXPECT_EQ(h.port(), c.port) << c.text;
        EXPECT_EQ(h.id(), 9) << c.text;
    }
}

TEST(VnHostname, ValueAddsThePortWhenSet) {
    // Port 0 means no port, so the colon is left out.
    EXPECT_EQ(VnHostname(VnString("render01"), 0).value().str(), "render01");
    EXPECT_EQ(VnHostname(VnString("render01"), 50001).value().str(), "render01:50001");
    VnHostname h;
    h.value(VnHostname(VnString("r2"), 42).value());
    EXPECT_EQ(h.host().str(), "r2");
    EXPECT_EQ(h.port(), 42);
    // Parsing the text of the host itself.
    VnHostname self(VnString("s:5"));
    self.copy(self.host());
    EXPECT_EQ(self.host().str(), "s");
    EXPECT_EQ(self.port(), 5);
}

TEST(VnHostname, StreamsFieldsOneTwoThree) {
    VnHostname h(VnString("ab"), 7, 3);
    // 4 header bytes, 10 for the string field and 8 for each int make 30; without the length the
    // literal would end at its first zero.
    const std::string expected(
        "\0\0\0\1"
        "\0\1\0\3\0\0\0\2ab"
        "\0\2\0\1\0\0\0\7"
        "\0\3\0\1\0\0\0\3",
        30);
    EXPECT_EQ(packed(h), expected);
    VnHostname back;
    ASSERT_EQ(back.unpack(expected.data(), static_cast<int>(expected.size())), 0);
    EXPECT_EQ(back.host().str(), "ab");
    EXPECT_EQ(back.port(), 7);
    EXPECT_EQ(back.id(), 3);
    EXPECT_EQ(h.typeXML().str(), "host_name");
    EXPECT_EQ(h.type(), 63);
}

TEST(VnHostname, XmlRoundTrip) {
    VnHostname h(VnString("r<1>"), 9, 4);
    h.packXML();
    const std::string doc = "<pack>\n" + std::string(h.packContents()) + "\n</pack>";
    VnHostname back;
    ASSERT_EQ(back.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_EQ(back.host().str(), "r<1>");
    EXPECT_EQ(back.port(), 9);
    EXPECT_EQ(back.id(), 4);
}

TEST(VnHostname, ListTravelsAsItsOwnType) {
    VnHostnameList list;
    list.push(new VnHostname(VnString("a"), 1));
    list.push(new VnHostname(VnString("b")));
    EXPECT_EQ(list.type(), 64);
    EXPECT_EQ(list.typeXML().str(), "host_name_list");
    const std::string bytes = packed(list);
    VnHostnameList back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_EQ(back.length(), 2);
    EXPECT_EQ(back.get(0)->value().str(), "a:1");
    EXPECT_EQ(back.get(1)->value().str(), "b");
}

TEST(VnDomain, StreamsNameIdRegion) {
    VnDomain d(VnString("farm"), VnString("eu"), 12);
    // The id is field 2 and stands before the region, though the constructor takes the region
    // first.
    const std::string expected(
        "\0\0\0\1"
        "\0\1\0\3\0\0\0\4farm"
        "\0\2\0\1\0\0\0\x0c"
        "\0\3\0\3\0\0\0\2eu",
        34);
    EXPECT_EQ(packed(d), expected);
    EXPECT_EQ(d.type(), 62);
    EXPECT_EQ(d.typeXML().str(), "domain");

    // A stream without field 2 leaves the default id.
    const std::string noId("\0\0\0\1\0\1\0\3\0\0\0\1x\0\3\0\3\0\0\0\1r", 22);
    VnDomain back;
    ASSERT_EQ(back.unpack(noId.data(), static_cast<int>(noId.size())), 0);
    EXPECT_EQ(back.value().str(), "x");
    EXPECT_EQ(back.region().str(), "r");
    EXPECT_EQ(back.id(), -1);
}

TEST(VnDomain, ConstructorsAndXml) {
    EXPECT_EQ(VnDomain().id(), -1);
    EXPECT_EQ(VnDomain(VnString("a"), 5).id(), 5);
    EXPECT_EQ(VnDomain(VnString("a"), VnString("r")).region().str(), "r");
    VnDomain d(VnString("farm"), VnString("us"), 2);
    d.packXML();
    const std::string text(d.packContents());
    // Comparing positions checks the order name, id, region without fixing the text around them.
    EXPECT_LT(text.find("<name>farm</name>"), text.find("<id>2</id>"));
    EXPECT_LT(text.find("<id>2</id>"), text.find("<region>us</region>"));
    const std::string doc = "<pack>\n" + text + "\n</pack>";
    VnDomain back;
    ASSERT_EQ(back.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_EQ(back.value().str(), "farm");
    EXPECT_EQ(back.id(), 2);
    VnDomain copied;
    copied = back;
    EXPECT_EQ(copied.region().str(), "us");
}

}  // namespace
