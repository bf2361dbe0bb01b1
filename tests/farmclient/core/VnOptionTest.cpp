/*
 * Covers VnOption, a tag and name with a value and an exists flag, and the list that holds such
 * options. Names can be matched by abbreviation. Copies keep the contents, while packing writes
 * none of them, so an option survives copying but not a trip through a stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnOption.h"
#include "core/VnOptionList.h"

namespace {

TEST(VnOption, Defaults) {
    VnOption o;
    EXPECT_EQ(o.tag(), 0);
    EXPECT_STREQ(o.name().value(), "");
    EXPECT_STREQ(o.value().value(), "");
    EXPECT_FALSE(o.exists());
    EXPECT_EQ(o.type(), 53);
    EXPECT_STREQ(o.typeXML().value(), "option");

    VnOption named(7, VnString("verbose"));
    EXPECT_EQ(named.tag(), 7);
    EXPECT_STREQ(named.name().value(), "verbose");
    EXPECT_STREQ(named.value().value(), "");
    EXPECT_FALSE(named.exists());
}

// match() returns the length of the argument if it is a prefix of the name, so "verb" gives 4, and
// 0 otherwise. "verbosely" is longer than the name and fails. An empty argument also gives 0,
// which a caller cannot tell from a mismatch.
TEST(VnOption, MatchesAbbreviations) {
    VnOption o(1, VnString("verbose"));
    EXPECT_EQ(o.match(VnString("verb")), 4);
    EXPECT_EQ(o.match(VnString("verbose")), 7);
    EXPECT_EQ(o.match(VnString("v")), 1);
    EXPECT_EQ(o.match(VnString("verbosely")), 0);
    EXPECT_EQ(o.match(VnString("")), 0);
    EXPECT_EQ(o.match(VnString("Verb")), 0);  // byte for byte
    EXPECT_EQ(o.match(VnString("vx")), 0);
    EXPECT_EQ(VnOption().match(VnString("a")), 0);
}

TEST(VnOption, SettersAndCopies) {
    VnOption o(3, VnString("frames"));
    o.value(VnString("1-10"));
    o.exists(true);
    o.name(VnString("range"));
    VnOption copy(o);
    EXPECT_EQ(copy.tag(), 3);
    EXPECT_STREQ(copy.name().value(), "range");
    EXPECT_STREQ(copy.value().value(), "1-10");
    EXPECT_TRUE(copy.exists());
    VnOption assigned;
    assigned = o;
    EXPECT_STREQ(assigned.value().value(), "1-10");
}

TEST(VnOption, TravelsWithoutFields) {
    VnOption o(3, VnString("frames"));
    o.value(VnString("1-10"));
    o.pack();
    EXPECT_EQ(o.packSize(), 4);  // only the header
    VnOptionList list;
    list.push(new VnOption(o));
    list.push(new VnOption(o));
    list.pack();
    std::string bytes(list.packContents(), list.packSize());
    VnOptionList back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    // The list still sends one entry for each option, so the count of 2 survives although the
    // entries are empty.
    ASSERT_EQ(back.length(), 2);
    EXPECT_STREQ(back.get(0)->name().value(), "");  // nothing of the option travels
    EXPECT_EQ(list.type(), 54);
    EXPECT_STREQ(list.typeXML().value(), "option_list");
}

TEST(VnOptionList, CopyKeepsValues) {
    VnOptionList list;
    VnOption* o = new VnOption(1, VnString("x"));
    o->value(VnString("v"));
    list.push(o);
    VnOptionList other;
    other.copy(list);
    ASSERT_EQ(other.length(), 1);
    // copy() does not go through the packed form, or the value would be lost as in the test above.
    EXPECT_STREQ(other.get(0)->value().value(), "v");
}

}  // namespace
