/*
 * Exercises VnMacro, which replaces $name and $(name) in a text with values from its own table or,
 * failing that, from an optional look-up function. A table of small inputs pins down where a name
 * ends and what malformed references give. The other tests cover replaced values, the order of
 * table and look-up, what a copy carries over, and both pack forms. A name that neither source
 * knows expands to nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnMacro.h"

namespace {

// withError and withV choose which of ERROR and V are defined, so a row can also show what an
// undefined name gives.
struct ExpandCase {
    bool withError;
    bool withV;
    const char* text;
    const char* result;
};

class MacroParse : public testing::TestWithParam<ExpandCase> {};

TEST_P(MacroParse, Expands) {
    const ExpandCase& c = GetParam();
    VnMacro m;
    if (c.withError)
        m.set(VnString("ERROR"), VnString("disk full"));
    if (c.withV)
        m.set(VnString("V"), VnString("1"));
    EXPECT_STREQ(m.parse(VnString(c.text)).value(), c.result) << c.text;
}

// A bare name runs over letters, digits and underscores, so "$ERROR." stops at the dot and "$V-$V"
// gives "1-1". A $ with no name after it vanishes: "$$V" drops the first and expands the second to
// "1". A missing closing parenthesis, as in "$(V", still yields the value.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroParse,
    testing::Values(
        ExpandCase{true, false, "error: $ERROR.", "error: disk full."},
        ExpandCase{true, false, "$(ERROR)!", "disk full!"},
        ExpandCase{false, false, "a $X b", "a  b"}, ExpandCase{false, false, "cost $5", "cost "},
        ExpandCase{false, false, "100$", "100"}, ExpandCase{false, false, " $ x", "  x"},
        ExpandCase{false, true, "$(V", "1"},
        ExpandCase{false, true, "$V$V_x", "1"},  // "V_x" is one name
        ExpandCase{false, true, "$V-$V", "1-1"}, ExpandCase{false, true, "$(V)$(V)", "11"},
        ExpandCase{false, true, "$()", ""}, ExpandCase{false, false, "", ""},
        ExpandCase{false, false, "no refs", "no refs"}, ExpandCase{false, true, "$$V", "1"}));

TEST(VnMacro, ParenthesisedNamesMayHoldAnything) {
    VnMacro m;
    m.set(VnString("a b.c"), VnString("X"));
    EXPECT_STREQ(m.parse(VnString("[$(a b.c)]")).value(), "[X]");
}

// parse() makes one pass: the "$B" put in for $A is output as it stands, although B is defined as
// "no".
TEST(VnMacro, ValuesAreNotExpandedAgain) {
    VnMacro m;
    m.set(VnString("A"), VnString("$B"));
    m.set(VnString("B"), VnString("no"));
    EXPECT_STREQ(m.parse(VnString("$A")).value(), "$B");
}

TEST(VnMacro, SetReplacesAndGetLeavesOutAlone) {
    VnMacro m;
    m.set(VnString("K"), VnString("one"));
    m.set(VnString("K"), VnString("two"));
    VnString out("keep");
    EXPECT_TRUE(m.get(VnString("K"), out));
    EXPECT_STREQ(out.value(), "two");
    VnString untouched("keep");
    EXPECT_FALSE(m.get(VnString("missing"), untouched));
    EXPECT_STREQ(untouched.value(), "keep");
}

bool lookupUpper(const VnString& name, VnString& out) {
    if (name == VnString("missing"))
        return false;
    out = name.toupper();
    return true;
}

bool lookupAny(const VnString&, VnString& out) {
    out = "any";
    return true;
}

TEST(VnMacro, LookupServesNamesTheTableLacks) {
    VnMacro m;
    m.set(VnString("t"), VnString("table"));
    m.set(&lookupUpper);
    // The table wins over the look-up, which would have made "T" of t. For "missing" the look-up
    // returns false and the name expands to nothing.
    EXPECT_STREQ(m.parse(VnString("$t $abc $(missing).")).value(), "table ABC .");
    m.set(static_cast<VnMacro::Lookup>(nullptr));
    EXPECT_STREQ(m.parse(VnString("$abc")).value(), "");
}

TEST(VnMacro, CopiesTakeTheTableButNotTheLookup) {
    VnMacro a;
    a.set(VnString("x"), VnString("1"));
    a.set(&lookupUpper);
    VnMacro fresh(a);
    EXPECT_STREQ(fresh.parse(VnString("$x$y")).value(), "1");  // no look-up in a new copy

    VnMacro assigned;
    assigned.set(&lookupAny);
    assigned = a;
    // With a's look-up $y would have given "Y"; "any" shows that assignment replaces the table and
    // leaves the look-up in place.
    EXPECT_STREQ(assigned.parse(VnString("$x$y")).value(), "1any");  // keeps its own

    VnMacro copied;
    copied.set(VnString("old"), VnString("gone"));
    copied.copy(a);
    // copy() discards the earlier entry for old, and "OLD" would appear here if a's look-up had
    // come along.
    EXPECT_STREQ(copied.parse(VnString("$x$old")).value(), "1");
    a.set(VnString("x"), VnString("2"));
    EXPECT_STREQ(copied.parse(VnString("$x")).value(), "1");  // deep copy
}

TEST(VnMacro, BinaryAndXmlRoundTrip) {
    VnMacro m;
    m.set(VnString("ERROR"), VnString("disk <full> & \"gone\""));
    m.set(VnString("SIZE"), VnString("42"));
    m.pack();
    std::string bytes(m.packContents(), m.packSize());
    VnMacro back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_STREQ(back.parse(VnString("$ERROR/$SIZE")).value(), "disk <full> & \"gone\"/42");

    m.packXML();
    const std::string doc = "<pack>\n" + std::string(m.packContents(), m.packSize()) + "\n</pack>";
    EXPECT_NE(doc.find("<object type = 'macro'>"), std::string::npos);
    EXPECT_NE(doc.find("<value>"), std::string::npos);
    VnMacro fromXml;
    ASSERT_EQ(fromXml.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_STREQ(fromXml.parse(VnString("$ERROR/$SIZE")).value(), "disk <full> & \"gone\"/42");
}

}  // namespace
