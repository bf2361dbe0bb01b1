/*
 * Checks that a link's two labels, and a list of links, keep their values and order through the
 * binary and XML forms, with the expected binary streams built by hand and used for both packing
 * and decoding.
 */
#include <gtest/gtest.h>

#include <string>

#include "RunWireBytes.h"
#include "model/VnJobLink.h"
#include "model/VnJobLinkList.h"

using namespace runwire;

namespace {

TEST(VnJobLink, DefaultsStreamAndXml) {
    // The constructor's text is ignored, so both labels start empty.
    VnJobLink l(VnString("ignored text"));
    EXPECT_EQ(l.startlabel().str(), "");
    EXPECT_EQ(l.endlabel().str(), "");
    EXPECT_EQ(l.type(), 111);
    EXPECT_EQ(l.typeXML().str(), "job_link");

    l.startlabel(VnString("A"));
    l.endlabel(VnString("Bc"));
    Bytes want;
    want.header().strField(1, "A").strField(2, "Bc");
    EXPECT_EQ(packBytes(l), want.b);

    VnJobLink back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.startlabel().str(), "A");
    EXPECT_EQ(back.endlabel().str(), "Bc");

    const std::string xml = xmlOf(l);
    EXPECT_TRUE(inOrder(xml, {"start", "end"})) << xml;
    VnJobLink fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.endlabel().str(), "Bc");
}

TEST(VnJobLink, ListStreamsItsLinksInOrder) {
    VnJobLinkList list;
    EXPECT_EQ(list.type(), 112);
    EXPECT_EQ(list.typeXML().str(), "job_link_list");
    // Both links start at "A" and differ in their end label, so the end labels alone reveal a
    // swapped order.
    for (const char* end : {"B", "C"}) {
        VnJobLink* l = new VnJobLink();
        l->startlabel(VnString("A"));
        l->endlabel(VnString(end));
        list.push(l);
    }
    Bytes ab;
    ab.strField(1, "A").strField(2, "B");
    Bytes ac;
    ac.strField(1, "A").strField(2, "C");
    Bytes want;
    // The header is written once for the list; the elements are bare bodies tagged with type code
    // 111, after a count of 2.
    want.header().intField(1, 2).objField(10, 111, ab).objField(10, 111, ac);
    EXPECT_EQ(packBytes(list), want.b);

    VnJobLinkList back;
    ASSERT_EQ(fromBytes(back, want), 0);
    ASSERT_EQ(back.length(), 2);
    EXPECT_EQ(back.get(1)->endlabel().str(), "C");

    VnJobLinkList fromX;
    ASSERT_EQ(fromXml(fromX, xmlOf(list)), 0);
    ASSERT_EQ(fromX.length(), 2);
    EXPECT_EQ(fromX.get(0)->endlabel().str(), "B");
}

}  // namespace
