/*
 * Tests the XML form of VnPack: the exact text written, round trips, result codes and files.
 * packXML() writes two top-level elements, a version and an object, while unpackXML() needs a
 * single root, so wrap() has to come between them. A document that does not parse leaves the
 * target unchanged, whereas the binary form keeps what it read before the damage. Members are
 * found by element name. Repeated names are given numbers, which lists and hashes follow until one
 * is absent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TestRecords.h"
#include "core/VnPack.h"
#include "core/VnStringHash.h"

namespace {

// Copies the text out of p's own buffer, so the result stays valid when p is packed again.
std::string xmlOf(VnPack& p) {
    p.packXML();
    return std::string(p.packContents(), p.packSize());
}

std::string wrap(const std::string& doc) {
    return "<pack>\n" + doc + "\n</pack>";
}

int unpackText(VnPack& p, const std::string& text) {
    return p.unpackXML(text.data(), static_cast<int>(text.size()));
}

TEST(VnPackXml, DocumentFrameAndMembersAreExact) {
    TestInner in;
    in.number = 12;
    // Angle brackets, the ampersand and the double quote are written as escapes; the apostrophe
    // stays as it is.
    in.label = "a<b & \"c\" 'd'>";
    EXPECT_EQ(xmlOf(in),
              "<version>1</version>\n"
              "<object type = 'test_inner'>\n"
              "\t<number>12</number>\n"
              "\t<label>a&lt;b &amp; &quot;c&quot; 'd'&gt;</label>\n"
              "</object>");
    // The terminator is not counted in packSize(), which is why the XML contents can also be read
    // as a C string.
    EXPECT_EQ(in.packContents()[in.packSize()], '\0');

    TestRecord r;
    r.i = -3;
    r.c = 'k';
    r.s = "s";
    r.f = 0.5f;
    // An unsigned char is written as a flag, so this 9 comes out as 1 in the text below.
    r.u = 9;
    r.ll = 123456789012LL;
    r.inner.number = 1;
    r.inner.label = "in";
    r.names.push(new VnString("n1"));
    EXPECT_EQ(xmlOf(r),
              "<version>1</version>\n"
              "<object type = 'test_record'>\n"
              "\t<i>-3</i>\n"
              "\t<c>k</c>\n"
              "\t<s>s</s>\n"
              "\t<f>0.500000</f>\n"
              "\t<u>1</u>\n"
              "\t<ll>123456789012</ll>\n"
              "\t<inner>\n"
              "\t\t<object type = 'test_inner'>\n"
              "\t\t\t<number>1</number>\n"
              "\t\t\t<label>in</label>\n"
              "\t\t</object>\n"
              "\t</inner>\n"
              "\t<names>\n"
              "\t\t<object type = 'string_list'>\n"
              "\t\t\t<item>n1</item>\n"
              "\t\t</object>\n"
              "\t</names>\n"
              "\t<inners>\n"
              "\t\t<object type = 'test_inner_list'>\n"
              "\t\t</object>\n"
              "\t</inners>\n"
              "</object>");
}

TEST(VnPackXml, RoundTripOfEveryKind) {
    TestRecord r;
    r.i = 77;
    r.c = '<';
    // The line break and the tab must come back unchanged, so the text of a member is not trimmed
    // or folded.
    r.s = "line one\n\tline two & <more>";
    r.f = -1.25f;
    r.u = 7;
    r.ll = -42;
    r.inner.number = 5;
    r.inner.label = "inner";
    for (const char* s : {"x", "y", "z"})
        r.names.push(new VnString(s));
    for (int v : {10, 20}) {
        TestInner* t = new TestInner();
        t->number = v;
        r.inners.push(t);
    }
    TestRecord back;
    ASSERT_EQ(unpackText(back, wrap(xmlOf(r))), 0);
    EXPECT_EQ(back.i, 77);
    EXPECT_EQ(back.c, '<');
    EXPECT_STREQ(back.s.value(), r.s.value());
    EXPECT_FLOAT_EQ(back.f, -1.25f);
    EXPECT_EQ(back.u, 1);  // unsigned char reads back as a flag
    EXPECT_EQ(back.ll, -42);
    EXPECT_EQ(back.inner.number, 5);
    EXPECT_STREQ(back.inner.label.value(), "inner");
    ASSERT_EQ(back.names.length(), 3);
    EXPECT_STREQ(back.names.join(",").value(), "x,y,z");
    ASSERT_EQ(back.inners.length(), 2);
    EXPECT_EQ(back.inners.get(1)->number, 20);
}

TEST(VnPackXml, ResultCodes) {
    TestInner t;
    t.number = 4;
    const std::string good = xmlOf(t);
    TestInner target;
    // 4 stands for text that cannot be parsed, 1 for an absent version and 3 for a version other
    // than 1. This -9 must outlast all of them.
    target.number = -9;
    EXPECT_EQ(unpackText(target, good), 4);  // two top-level elements
    EXPECT_EQ(unpackText(target, wrap("<object type = 'test_inner'><number>1</number></object>")),
              1);
    EXPECT_EQ(unpackText(target, wrap("<version>2</version>\n<object type = 'x'>"
                                      "<number>1</number></object>")),
              3);
    EXPECT_EQ(target.number, -9);
    // Cut off inside an end tag. The 1 is already complete at that point and is still not taken
    // over.
    EXPECT_EQ(unpackText(target, wrap("<version>1</version>\n<object><number>1</numb")), 4);
    EXPECT_EQ(unpackText(target, ""), 4);
    EXPECT_EQ(target.unpackXML(nullptr, 10), 4);
    // XML 1.0 does not allow the control character 0x01, and the bytes 0xff and 0xfe in the next
    // case never occur in UTF-8.
    EXPECT_EQ(unpackText(target, wrap("<version>1</version>\n<object><number>\x01</number>"
                                      "</object>")),
              4);
    EXPECT_EQ(unpackText(target, wrap("<version>1</version>\n<object><label>\xff\xfe</label>"
                                      "</object>")),
              4);
    EXPECT_EQ(target.number, -9);
    EXPECT_EQ(unpackText(target, wrap("<version>1</version>")), 0);  // nothing to decode
    EXPECT_EQ(target.number, -9);
    EXPECT_EQ(unpackText(target, wrap(good)), 0);
    EXPECT_EQ(target.number, 4);
}

TEST(VnPackXml, RepeatedNamesAreNumberedAndGapsEndLists) {
    VnStringList l;
    ASSERT_EQ(unpackText(l, wrap("<version>1</version>\n<object type = 'string_list'>"
                                 "<item>a</item><item>b</item><item1>c</item1>"
                                 "<item>d</item></object>")),
              0);
    // Filed as item (a), item1 (b), item11 (the real item1: its name was
    // taken) and item2 (d); the list reads item, item1, item2.
    ASSERT_EQ(l.length(), 3);
    EXPECT_STREQ(l.join(",").value(), "a,b,d");

    // With item2 absent the list ends after item1, and the c in item3 is lost without an error.
    VnStringList gap;
    ASSERT_EQ(unpackText(gap, wrap("<version>1</version>\n<object type = 'string_list'>"
                                   "<item>a</item><item1>b</item1><item3>c</item3>"
                                   "</object>")),
              0);
    EXPECT_EQ(gap.length(), 2);

    // Keys and elements are numbered separately but in step, so the third pair becomes key2 and
    // element2 and stays together.
    VnStringHash h;
    ASSERT_EQ(unpackText(h, wrap("<version>1</version>\n<object type = 'string_hash'>"
                                 "<key>k0</key><element>v0</element>"
                                 "<key>k1</key><element>v1</element>"
                                 "<key>k2</key><element>v2</element></object>")),
              0);
    EXPECT_EQ(h.length(), 3);
    EXPECT_STREQ(h.get("k2")->value(), "v2");
    // The walk ends after the first pair because there is no key1, even though key2 and element2
    // are present.
    VnStringHash hgap;
    ASSERT_EQ(unpackText(hgap, wrap("<version>1</version>\n<object type = 'string_hash'>"
                                    "<key>k0</key><element>v0</element>"
                                    "<key2>k2</key2><element2>v2</element2></object>")),
              0);
    EXPECT_EQ(hgap.length(), 1);
}

TEST(VnPackXml, HashRoundTripAndScalarsKeepWhiteSpace) {
    VnStringHash h;
    // The index is appended in decimal, giving pairs such as k29 and v29. Thirty of them carry the
    // element numbering into two digits.
    for (int i = 0; i < 30; ++i)
        h.set(new VnString(VnString("v") + i), VnString("k") + i);
    VnStringHash back;
    ASSERT_EQ(unpackText(back, wrap(xmlOf(h))), 0);
    EXPECT_EQ(back.length(), 30);
    EXPECT_STREQ(back.get("k29")->value(), "v29");

    TestInner t;
    ASSERT_EQ(unpackText(t, wrap("<version>1</version>\n<object type = 'test_inner'>"
                                 "<label>\n\t two\r\nlines </label></object>")),
              0);
    EXPECT_STREQ(t.label.value(), "\n\t two\nlines ");  // CR LF becomes LF
}

TEST(VnPackXml, SecureTargetKeepsItsFlag) {
    TestInner t;
    // The flag is set on the target and is not part of the document. Decoding replaces the text
    // and must leave the flag alone.
    t.label.secure(1);
    ASSERT_EQ(unpackText(t, wrap("<version>1</version>\n<object type = 'test_inner'>"
                                 "<label>pw</label></object>")),
              0);
    EXPECT_STREQ(t.label.value(), "pw");
    EXPECT_EQ(t.label.secure(), 1);
}

TEST(VnPackXml, DeepNestingIsRefused) {
    std::string doc = "<version>1</version>\n";
    // Two elements for each level make 10000 nested ones. The document is refused as a whole with
    // 4, where the binary decoder keeps the upper levels and returns 0.
    const int levels = 5000;
    for (int i = 0; i < levels; ++i)
        doc += "<object type = 'test_node'><children>";
    for (int i = 0; i < levels; ++i)
        doc += "</children></object>";
    TestNode n;
    EXPECT_EQ(unpackText(n, wrap(doc)), 4);

    // Within the limit it decodes.
    std::string ok =
        "<version>1</version>\n<object type = 'test_node'><id>1</id>"
        "<children><object type = 'test_node_list'><item>"
        "<object type = 'test_node'><id>2</id></object></item></object>"
        "</children></object>";
    // In a list of objects each item wraps an object element, while a list of strings puts the
    // text straight into the item.
    TestNode m;
    ASSERT_EQ(unpackText(m, wrap(ok)), 0);
    EXPECT_EQ(m.id, 1);
    ASSERT_EQ(m.children.length(), 1);
    EXPECT_EQ(m.children.get(0)->id, 2);
}

TEST(VnPackXml, ArchiveAndRecoverFiles) {
    const std::string dir = testing::TempDir();
    const VnString path = (dir + "/vnpack_xml_" + std::to_string(::getpid()) + ".xml").c_str();
    TestRecord r;
    r.i = 8;
    r.s = "file & text";
    r.names.push(new VnString("one"));
    const int n = r.archiveXML(path);
    EXPECT_GT(n, 0);
    TestRecord back;
    const int got = back.recoverXML(path);
    // The file holds the two bare elements, and recoverXML() puts the root around them itself.
    // That adds 7 characters before and 8 after, line breaks included, so the result exceeds n by
    // 15.
    EXPECT_EQ(got, n + 15);  // wrapped length
    EXPECT_EQ(back.i, 8);
    EXPECT_STREQ(back.s.value(), "file & text");
    EXPECT_EQ(back.names.length(), 1);
    std::remove(path.value());
    // A file that cannot be opened gives 0, as with recover() in the binary form.
    EXPECT_EQ(back.recoverXML(path), 0);
}

}  // namespace
