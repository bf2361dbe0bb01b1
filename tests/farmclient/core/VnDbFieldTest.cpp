/*
 * Checks that a database field, a row of fields and a list of rows keep their contents through the
 * binary and the XML form. Each round trip packs an object, copies the bytes out with
 * packContents() and packSize(), and unpacks them into a fresh object whose values are then
 * compared. XML text gets a pack element around it before it is read back. An unpack result of 0
 * means success.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/VnDbField.h"
#include "core/VnDbRow.h"
#include "core/VnDbRows.h"

namespace {

TEST(VnDbField, DefaultsAndAccessors) {
    VnDbField f;
    EXPECT_STREQ(f.name().value(), "");
    EXPECT_EQ(f.datatype(), 0);
    EXPECT_STREQ(f.data().value(), "0");
    EXPECT_EQ(f.integer(), 0);
    EXPECT_EQ(f.type(), 201);
    EXPECT_STREQ(f.typeXML().value(), "db_field");

    // integer() skips the leading blanks and stops at the first character that is no digit, so "
    // 42abc" reads as 42, while data() keeps the text untouched.
    VnDbField g(VnString("count"), 23, VnString("  42abc"));
    EXPECT_STREQ(g.name().value(), "count");
    EXPECT_EQ(g.datatype(), 23);
    EXPECT_EQ(g.integer(), 42);
    VnDbField h(g);
    EXPECT_STREQ(h.data().value(), "  42abc");
    VnDbField i;
    i.copy(g);
    EXPECT_EQ(i.datatype(), 23);
    EXPECT_EQ(VnDbField(VnString("n"), 1, VnString("text")).integer(), 0);
}

TEST(VnDbField, BinaryFormIsNameTypeData) {
    VnDbField f(VnString("ab"), 5, VnString("7"));
    f.pack();
    const std::string bytes(f.packContents(), f.packSize());
    // The length is given because the bytes contain zeros, which would end a plain C string at
    // once. It adds up to 31: 4 for the header, 8 + 2 for the name, 8 for the datatype and 8 + 1
    // for the data.
    const std::string expected(
        "\x00\x00\x00\x01"  // header
        "\x00\x01\x00\x03\x00\x00\x00\x02"
        "ab"                                // 1 name
        "\x00\x02\x00\x01\x00\x00\x00\x05"  // 2 datatype
        "\x00\x03\x00\x03\x00\x00\x00\x01"
        "7",  // 3 data
        4 + 10 + 8 + 9);
    EXPECT_EQ(bytes, expected);
    VnDbField back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_STREQ(back.name().value(), "ab");
    EXPECT_EQ(back.datatype(), 5);
    EXPECT_EQ(back.integer(), 7);
}

TEST(VnDbField, XmlRoundTrip) {
    // The angle brackets and the ampersand are markup characters in XML, so they only come back
    // intact if packing escapes them and unpacking reverses it.
    VnDbField f(VnString("pref<1>"), 25, VnString("a & b"));
    f.packXML();
    const std::string text(f.packContents(), f.packSize());
    EXPECT_LT(text.find("<name>"), text.find("<datatype>"));
    EXPECT_LT(text.find("<datatype>"), text.find("<data>"));
    const std::string doc = "<pack>\n" + text + "\n</pack>";
    VnDbField back;
    ASSERT_EQ(back.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    EXPECT_STREQ(back.name().value(), "pref<1>");
    EXPECT_EQ(back.datatype(), 25);
    EXPECT_STREQ(back.data().value(), "a & b");
}

TEST(VnDbRows, NestedListsRoundTrip) {
    VnDbRows rows;
    for (int r = 0; r < 3; ++r) {
        VnDbRow* row = new VnDbRow();
        // The id holds the row's index as text, which lets the checks below tell the rows apart:
        // row 2 must give the integer 2.
        row->push(new VnDbField(VnString("id"), 23, VnString(r)));
        row->push(new VnDbField(VnString("name"), 25, VnString("row")));
        rows.push(row);
    }
    EXPECT_EQ(rows.type(), 203);
    EXPECT_STREQ(rows.typeXML().value(), "db_rows");
    EXPECT_EQ(rows.get(0)->type(), 202);
    EXPECT_STREQ(rows.get(0)->typeXML().value(), "db_row");

    rows.pack();
    const std::string bytes(rows.packContents(), rows.packSize());
    VnDbRows back;
    ASSERT_EQ(back.unpack(bytes.data(), static_cast<int>(bytes.size())), 0);
    ASSERT_EQ(back.length(), 3);
    ASSERT_EQ(back.get(2)->length(), 2);
    EXPECT_EQ(back.get(2)->get(0)->integer(), 2);
    EXPECT_STREQ(back.get(1)->get(1)->name().value(), "name");

    rows.packXML();
    const std::string doc =
        "<pack>\n" + std::string(rows.packContents(), rows.packSize()) + "\n</pack>";
    VnDbRows fromXml;
    ASSERT_EQ(fromXml.unpackXML(doc.data(), static_cast<int>(doc.size())), 0);
    ASSERT_EQ(fromXml.length(), 3);
    EXPECT_EQ(fromXml.get(1)->get(0)->integer(), 1);
}

}  // namespace
