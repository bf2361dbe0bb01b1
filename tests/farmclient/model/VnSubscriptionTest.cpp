/*
 * Checks that a subscription, an address with a port, keeps its layout in bytes and XML, survives
 * a round trip and an assignment, and ignores a nested record of the wrong type.
 */
#include <gtest/gtest.h>

#include <string>

#include "RunWireBytes.h"
#include "model/VnSubscription.h"
#include "model/VnSubscriptionList.h"

using namespace runwire;

namespace {

constexpr long long kSubscriptionTenZeroZeroFive = 0x0A000005;  // 10.0.0.5

TEST(VnSubscription, GoldenStreamXmlAndCopy) {
    VnSubscription s;
    EXPECT_EQ(s.port(), 0);
    EXPECT_TRUE(s.address().blank());
    EXPECT_EQ(s.type(), 152);
    EXPECT_EQ(s.typeXML().str(), "subscription");
    s.port(50555);
    s.address(VnAddress(VnString("10.0.0.5")));

    Bytes want;
    // The address in field 2 is written before the port in field 1, and the XML elements follow
    // the same order. Sorting the fields by number would break the expected stream.
    want.header().objField(2, 13, oneInt(kSubscriptionTenZeroZeroFive)).intField(1, 50555);
    EXPECT_EQ(packBytes(s), want.b);
    VnSubscription back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.port(), 50555);
    EXPECT_EQ(back.address().value(), static_cast<unsigned>(kSubscriptionTenZeroZeroFive));

    const std::string xml = xmlOf(s);
    EXPECT_TRUE(inOrder(xml, {"address", "port"})) << xml;
    VnSubscription fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.port(), 50555);
    EXPECT_EQ(fromX.address().value(), static_cast<unsigned>(kSubscriptionTenZeroZeroFive));

    VnSubscription copied;
    copied = s;
    EXPECT_EQ(copied.port(), 50555);
}

TEST(VnSubscription, ListAndWrongKind) {
    EXPECT_EQ(VnSubscriptionList().type(), 153);
    EXPECT_EQ(VnSubscriptionList().typeXML().str(), "subscription_list");

    // A time where the address belongs is never read as an address, and the
    // port after it is not trusted either.
    Bytes stream;
    stream.header().objField(2, 33, oneInt(77)).intField(1, 9);
    VnSubscription s;
    // Unpacking still returns 0. Type 33 stands where 13 is expected, so the 77 is not taken as an
    // address, and the 9 in field 1 is dropped, leaving the port at its default.
    ASSERT_EQ(fromBytes(s, stream), 0);
    EXPECT_TRUE(s.address().blank());
    EXPECT_EQ(s.address().value(), 0u);
    EXPECT_EQ(s.port(), 0);
}

}  // namespace
