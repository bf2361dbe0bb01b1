/*
 * Checks that a property keeps its class, name and value through text, binary stream and XML,
 * alone and inside a list or hash. A property's value is either plain text or the current text of
 * an attached monitor, which refresh() copies in. The containers share one comma-separated text
 * form but differ in lookup: the list searches by bare name, the hash by class and name together.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "core/VnStringHash.h"
#include "model/VnProperty.h"
#include "model/VnPropertyHash.h"
#include "model/VnPropertyList.h"
#include "model/VnValue.h"

using model_test::Bytes;

namespace {

TEST(VnPropertyText, ParsesAndWritesTheTable) {
    struct Case {
        const char* text;
        int cls;
        const char* name;
        const char* value;
        const char* full;
    };
    // An unquoted value ends at the first blank, so "Linux x86" keeps "Linux". An unknown class
    // keeps the name but loses the value, and a text without "=" sets nothing. Quotes are written
    // back only where needed, as for the blank in 'main hall'.
    const Case cases[] = {
        {"host.vorn_version=7.5-2", 2, "vorn_version", "7.5-2", "host.vorn_version=7.5-2"},
        {"global.site='main hall'", 3, "site", "main hall", "global.site='main hall'"},
        {"host.os=Linux x86", 2, "os", "Linux", "host.os=Linux"},
        {"host.tag=\"a\\\"b\"", 2, "tag", "a\"b", "host.tag=a\"b"},
        {"disk.x=1", 0, "x", "", "unknown.x="},
        {"host.empty=", 2, "empty", "", "host.empty="},
        {"host.noequals", 0, "", "", "unknown.="},
    };
    for (const auto& c : cases) {
        VnProperty p{VnString(c.text)};
        EXPECT_EQ(p.cls(), c.cls) << c.text;
        EXPECT_EQ(p.name().str(), c.name) << c.text;
        EXPECT_EQ(p.value().str(), c.value) << c.text;
        EXPECT_EQ(p.fullname().str(), c.full) << c.text;
        EXPECT_EQ(p.simplename().str(), c.full) << c.text;
    }
    EXPECT_EQ(VnProperty(VnString("host.vorn_version=7.5-2")).resname().str(), "host.vorn_version");
    VnProperty p(3, VnString("a"), VnString("b"));
    // Assigning a text replaces the value alone; class and name stay.
    p = VnString("c");
    EXPECT_EQ(p.fullname().str(), "global.a=c");
    // Class names match by case, so "Global" falls back to class 0.
    p.clsstring(VnString("Global"));
    EXPECT_EQ(p.cls(), 0);
}

TEST(VnPropertyText, MonitorSuppliesTheValue) {
    VnProperty p{VnString("host.flag=value on")};
    ASSERT_NE(p.objectvalue(), nullptr);
    EXPECT_EQ(p.value().str(), "on");  // refreshed as soon as it is attached
    EXPECT_EQ(p.fullname().str(), "host.flag=value on");
    EXPECT_EQ(p.simplename().str(), "host.flag=on");
    VnStringHash vars;
    EXPECT_FALSE(p.refresh(vars));
    // Setting a plain text does not detach the monitor: the next refresh() finds "off" differing
    // from "on", restores it and returns true.
    p.value(VnString("off"));
    EXPECT_TRUE(p.refresh(vars));
    EXPECT_EQ(p.value().str(), "on");
    VnProperty copy(p);
    EXPECT_EQ(copy.objectvalue(), nullptr);
    EXPECT_FALSE(copy.refresh(vars));
    p.value(new VnValue(VnString("x y")));
    EXPECT_EQ(p.fullname().str(), "host.flag=value 'x y'");
    EXPECT_EQ(p.simplename().str(), "host.flag='x y'");
}

TEST(VnPropertyStream, GoldenBytesWriteTheValueFirst) {
    VnProperty p(2, VnString("vorn_version"), VnString("7.5-2"));
    // The field numbers run 2, 1, 3 on the wire: value, name, class. The bytes are compared as a
    // whole, so reordering the writes breaks this even if reading back still works.
    const std::string expected =
        Bytes().header().s(2, "7.5-2").s(1, "vorn_version").i32(3, 2).str();
    EXPECT_EQ(model_test::packed(p), expected);
    VnProperty back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.fullname().str(), "host.vorn_version=7.5-2");
    EXPECT_EQ(p.type(), 90);
    EXPECT_EQ(p.typeXML().str(), "property");
    EXPECT_EQ(model_test::xmlElementOrder(p), "value,name,cls");
    VnProperty xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(p, xml));
    EXPECT_EQ(xml.fullname().str(), "host.vorn_version=7.5-2");

    VnProperty blank;
    // Empty strings and a zero class are written too, not left out.
    EXPECT_EQ(model_test::packed(blank), Bytes().header().s(2, "").s(1, "").i32(3, 0).str());
}

TEST(VnPropertyContainers, ListAndHash) {
    const VnString text("host.os=linux,global.site='a b',host.os=bsd");
    VnPropertyList list;
    list.revert(text);
    ASSERT_EQ(list.length(), 3);
    EXPECT_EQ(list.convert().str(), text.str());
    EXPECT_EQ(list.simpleconvert().str(), text.str());
    // With "os" present twice the list returns the first, "linux"; the full "host.os" finds
    // nothing there.
    ASSERT_NE(list.find(VnString("os")), nullptr);
    EXPECT_EQ(list.find(VnString("os"))->value().str(), "linux");
    EXPECT_EQ(list.find(VnString("host.os")), nullptr);

    VnPropertyHash hash;
    hash.revert(text);
    // Three items become two, because both "host.os" entries share one key and the later "bsd"
    // replaces "linux".
    ASSERT_EQ(hash.length(), 2);
    EXPECT_EQ(hash.get(VnString("host.os"))->value().str(), "bsd");
    VnPropertyHash again;
    again.revert(hash.convert());
    EXPECT_EQ(again.get(VnString("global.site"))->value().str(), "a b");
    EXPECT_EQ(VnPropertyList().convert().str(), "");

    EXPECT_EQ(list.type(), 91);
    EXPECT_EQ(list.typeXML().str(), "property_list");
    EXPECT_EQ(hash.type(), 92);
    EXPECT_EQ(hash.typeXML().str(), "property_hash");
    const std::string bytes = model_test::packed(hash);
    VnPropertyHash back;
    ASSERT_TRUE(model_test::unpacks(back, bytes));
    EXPECT_EQ(back.get(VnString("host.os"))->value().str(), "bsd");
    VnPropertyList xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(list, xml));
    EXPECT_EQ(xml.convert().str(), text.str());
}

}  // namespace
