/*
 * Exercises a map from one path text to another, held as a lookup table plus a separate key list
 * that gives the order. The helpers read the two parts apart, because they can differ: parsing a
 * key again lists it twice while the table keeps one value. Entries come from addToDirectMap, from
 * "[direct]" text or from a file, and go out through convert, pack or packXML. The round trip
 * tests feed that output to a second map and compare order and values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/VnPathMap.h"
#include "core/VnStringList.h"

namespace {

// Reads the key list, not the table, so insertion order and repeated keys both stay visible.
std::vector<std::string> keysOf(const VnPathMap& map) {
    std::vector<std::string> out;
    for (int i = 0; i < map.directmap_keys().length(); ++i) {
        out.emplace_back(map.directmap_keys().get(i)->value());
    }
    return out;
}

std::string valueOf(const VnPathMap& map, const char* key) {
    const VnString* v = map.directmap().get(VnString(key));
    return v ? std::string(v->value()) : std::string("<none>");
}

TEST(VnPathMap, NewMapIsEmpty) {
    VnPathMap map;
    EXPECT_FALSE(map.valid());
    EXPECT_TRUE(map.is_empty());
    // The section header is written even when there are no entries.
    EXPECT_STREQ(map.convert().value(), "[direct]\n");
    EXPECT_EQ(map.type(), 154);
    EXPECT_STREQ(map.typeXML().value(), "pathmap");
}

TEST(VnPathMap, AddSameKeyTwiceKeepsOneEntryAndSecondValue) {
    VnPathMap map;
    EXPECT_TRUE(map.addToDirectMap(VnString("/shows"), VnString("S:/shows")));
    // Adding a known key replaces its value and does not list the key again, unlike parse in
    // SecondParseListsKeysAgain.
    EXPECT_TRUE(map.addToDirectMap(VnString("/shows"), VnString("T:/shows")));
    EXPECT_EQ(keysOf(map), std::vector<std::string>{"/shows"});
    EXPECT_EQ(valueOf(map, "/shows"), "T:/shows");
    EXPECT_TRUE(map.valid());
}

TEST(VnPathMap, ParseReadsDirectSectionInOrder) {
    VnPathMap map;
    // This text has no "[direct]" header, so the lines before the first header are taken as
    // direct. Those under "[other]" are left out.
    map.parse(VnString("/shows=S:/shows\n/home=H:\n[other]\n/x=/y\n"));
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"/shows", "/home"}));
    EXPECT_EQ(valueOf(map, "/home"), "H:");
    EXPECT_EQ(valueOf(map, "/x"), "<none>");
    // The header missing from the input is added on writing.
    EXPECT_STREQ(map.convert().value(), "[direct]\n/shows=S:/shows\n/home=H:\n");

    VnPathMap explicitSection;
    explicitSection.parse(VnString("[other]\n/a=/b\n[direct]\n/c=/d\n"));
    EXPECT_EQ(keysOf(explicitSection), std::vector<std::string>{"/c"});
}

// Parsing adds to the map instead of starting afresh, and it appends each key without looking for
// an earlier one. The table still holds a single value per key, the later "/c".
TEST(VnPathMap, SecondParseListsKeysAgain) {
    VnPathMap map;
    map.parse(VnString("[direct]\n/a=/b\n"));
    map.parse(VnString("[direct]\n/a=/c\n"));
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"/a", "/a"}));
    EXPECT_EQ(valueOf(map, "/a"), "/c");
}

TEST(VnPathMap, TextWithoutDirectSectionChangesNothing) {
    VnPathMap map;
    map.addToDirectMap(VnString("/a"), VnString("/b"));
    // The text opens with a header, so no line comes before the first section and nothing counts
    // as direct.
    map.parse(VnString("[other]\n/x=/y\n"));
    map.parse(VnString(""));
    // A null pointer or a negative length is ignored, whatever the other argument says.
    map.revert(nullptr, 5);
    map.revert("junk", -1);
    EXPECT_EQ(keysOf(map), std::vector<std::string>{"/a"});
}

TEST(VnPathMap, RevertIsParse) {
    VnPathMap a;
    a.revert(VnString("[direct]\n/a=/b\n"));
    const char bytes[] = "[direct]\n/c=/d\ntrailing garbage";
    // The header line takes 9 bytes and "/c=/d" with its line end 6, so a length of 15 stops just
    // before the garbage. The entry joins "/a" from the first call.
    a.revert(bytes, 15);
    EXPECT_EQ(keysOf(a), (std::vector<std::string>{"/a", "/c"}));
}

TEST(VnPathMap, ConvertRoundTrips) {
    VnPathMap map;
    map.addToDirectMap(VnString("/shows"), VnString("S:/shows"));
    map.addToDirectMap(VnString("/home"), VnString("H:/home"));
    VnPathMap back;
    back.parse(map.convert());
    EXPECT_EQ(keysOf(back), keysOf(map));
    // Comparing the written text covers the values too, which the key lists alone would not.
    EXPECT_STREQ(back.convert().value(), map.convert().value());
}

TEST(VnPathMap, LoadNeedsExplicitDirectSection) {
    const vntest::TempFolder dir("vnpathmap.");
    ASSERT_FALSE(dir.path().empty());
    const std::string bare = dir.write("bare.conf", "/a=/b\n");
    const std::string named = dir.write("named.conf", "/a=/b\n[direct]\n/c=/d\n");
    VnPathMap fromBare{VnString(bare.c_str())};
    EXPECT_TRUE(fromBare.is_empty());
    VnPathMap fromNamed{VnString(named.c_str())};
    EXPECT_EQ(keysOf(fromNamed), std::vector<std::string>{"/c"});
    // A file that does not exist leaves the map empty; the constructor raises no error.
    VnPathMap missing{VnString((dir.path() + "/nope.conf").c_str())};
    EXPECT_TRUE(missing.is_empty());
}

TEST(VnPathMap, BinaryRoundTripKeepsOrderAndValues) {
    VnPathMap map;
    // The keys are added against alphabetical order, so a reader that sorted them would be
    // noticed.
    map.addToDirectMap(VnString("/z"), VnString("Z:"));
    map.addToDirectMap(VnString("/a"), VnString("A:"));
    map.pack();
    // Copied with an explicit size, as packed bytes may contain zeros that would end a C string
    // early.
    std::string bytes(map.packContents(), map.packSize());
    VnPathMap back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(keysOf(back), (std::vector<std::string>{"/z", "/a"}));
    EXPECT_EQ(valueOf(back, "/a"), "A:");
    EXPECT_STREQ(back.convert().value(), map.convert().value());
}

TEST(VnPathMap, XmlRoundTrip) {
    VnPathMap map;
    // The "&" and the angle brackets are markup in XML, so they must be escaped on writing and
    // restored on reading.
    map.addToDirectMap(VnString("/a&b"), VnString("<C:>"));
    map.addToDirectMap(VnString("/x"), VnString("/y"));
    map.packXML();
    // The packed elements are wrapped in one outer element before they are read back.
    const std::string doc =
        "<pack>\n" + std::string(map.packContents(), map.packSize()) + "\n</pack>";
    EXPECT_NE(doc.find("<direct_map>"), std::string::npos);
    EXPECT_LT(doc.find("<direct_map>"), doc.find("<direct_list>"));
    VnPathMap back;
    ASSERT_EQ(back.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_EQ(keysOf(back), (std::vector<std::string>{"/a&b", "/x"}));
    EXPECT_EQ(valueOf(back, "/a&b"), "<C:>");
}

TEST(VnPathMap, CopyReplacesBoth) {
    VnPathMap a;
    a.addToDirectMap(VnString("/a"), VnString("/b"));
    VnPathMap b;
    b.addToDirectMap(VnString("/old"), VnString("/gone"));
    // Replaces the table and the key list together; a leftover in either would show as "/old" in
    // one of the next two checks.
    b.copy(a);
    EXPECT_EQ(keysOf(b), std::vector<std::string>{"/a"});
    EXPECT_EQ(valueOf(b, "/old"), "<none>");
    VnPathMap c(a);
    a.addToDirectMap(VnString("/later"), VnString("/x"));
    EXPECT_EQ(keysOf(c), std::vector<std::string>{"/a"});  // deep copy
    c = a;
    EXPECT_EQ(keysOf(c), (std::vector<std::string>{"/a", "/later"}));
}

}  // namespace
