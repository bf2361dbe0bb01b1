/*
 * Checks how post, supe and request records, and lists of them, turn into bytes and XML and come
 * back. A record is filled through its setters, packed and compared with an expected stream in
 * Bytes; the same bytes are then read into a fresh record, so writer and reader are held to one
 * fixed layout and not just to each other. XML is checked for element order and count, then read
 * back. The last test feeds streams whose nested record has the wrong type code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RunWireBytes.h"
#include "core/VnAddress.h"
#include "core/VnTime.h"
#include "model/VnCallback.h"
#include "model/VnPost.h"
#include "model/VnPostList.h"
#include "model/VnRequest.h"
#include "model/VnRequestList.h"
#include "model/VnState.h"
#include "model/VnSupe.h"
#include "model/VnSupeList.h"

using namespace runwire;

namespace {

// The first octet sits in the top byte: 10 * 2^24 + 5. The constant is signed, so checks against
// an address value() cast it to unsigned to compare like types.
constexpr long long kTenZeroZeroFive = 0x0A000005;  // 10.0.0.5

TEST(VnPost, DefaultsAndGoldenStream) {
    VnPost p;
    EXPECT_EQ(p.pid(), -1);
    EXPECT_EQ(p.id(), -1);
    EXPECT_EQ(p.port(), -1);
    EXPECT_EQ(p.triggers().str(), "");
    EXPECT_TRUE(p.address().blank());
    EXPECT_EQ(p.type(), 133);
    EXPECT_EQ(p.typeXML().str(), "post");

    p.pid(42);
    p.id(3);
    p.port(5001);
    // The second argument limits how many characters are taken: the first 10 of "done-job-7 and
    // more" are exactly "done-job-7".
    p.triggers("done-job-7 and more", 10);
    p.address(VnAddress(VnString("10.0.0.5")));
    EXPECT_EQ(p.triggers().str(), "done-job-7");

    Bytes want;
    // Fields go out in the order 2, 1, 4, 5, 3, not by number, so reordering these calls changes
    // the expected bytes. The address is nested as an object of type 13.
    want.header()
        .intField(2, 42)
        .intField(1, 3)
        .intField(4, 5001)
        .strField(5, "done-job-7")
        .objField(3, 13, oneInt(kTenZeroZeroFive));
    EXPECT_EQ(packBytes(p), want.b);

    VnPost back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.pid(), 42);
    EXPECT_EQ(back.id(), 3);
    EXPECT_EQ(back.port(), 5001);
    EXPECT_EQ(back.triggers().str(), "done-job-7");
    EXPECT_EQ(back.address().value(), static_cast<unsigned>(kTenZeroZeroFive));

    const std::string xml = xmlOf(p);
    EXPECT_TRUE(inOrder(xml, {"pid", "id", "port", "triggers", "address"})) << xml;
    // The count rules out an extra element beside the five named ones.
    EXPECT_EQ(topLevelCount(xml), 5);
    VnPost fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.pid(), 42);
    EXPECT_EQ(fromX.port(), 5001);
    EXPECT_EQ(fromX.address().stringvalue().str(), "10.0.0.5");

    VnPost copied(back);
    EXPECT_EQ(copied.id(), 3);
    VnPost assigned;
    assigned = copied;
    EXPECT_EQ(assigned.triggers().str(), "done-job-7");
    EXPECT_EQ(assigned.address().value(), static_cast<unsigned>(kTenZeroZeroFive));
}

TEST(VnPost, BecomesAPostCallback) {
    VnPost p;
    p.pid(42);
    p.port(5001);
    p.triggers(VnString("done-job-42"));
    p.address(VnAddress(VnString("10.0.0.5")));
    // The test owns the returned pointer, so unique_ptr frees it even when the ASSERT below leaves
    // early. The callback's code joins address and port with a colon.
    std::unique_ptr<VnCallback> cb(p.callback());
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->pid(), 42);
    EXPECT_EQ(cb->language(), 6);
    EXPECT_EQ(cb->code().str(), "10.0.0.5:5001");
    EXPECT_EQ(cb->triggers().str(), "done-job-42");
}

TEST(VnSupe, DefaultsGoldenStreamXmlCopyAndClear) {
    VnSupe s;
    EXPECT_EQ(s.id(), -1);
    EXPECT_EQ(s.flags(), 0);
    EXPECT_EQ(s.total(), 0);
    EXPECT_EQ(s.state().integervalue(), 0);
    EXPECT_EQ(s.lastsync().value(), 0);
    EXPECT_EQ(s.type(), 172);
    EXPECT_EQ(s.typeXML().str(), "supe");

    s.name(VnString("supe1"));
    s.address(VnAddress(VnString("10.0.0.5")));
    s.state(VnState(1));
    s.flags(0x12);
    s.id(4);
    s.lastsync(VnTime(123456));
    s.total(99);
    s.domain(VnString("farm"));
    s.region(VnString("eu"));

    Bytes want;
    // Unlike the post, a supe writes its fields in numeric order, 1 to 9. Address, state and time
    // are nested objects of types 13, 8 and 33.
    want.header()
        .strField(1, "supe1")
        .objField(2, 13, oneInt(kTenZeroZeroFive))
        .objField(3, 8, oneInt(1))
        .intField(4, 0x12)
        .intField(5, 4)
        .objField(6, 33, oneInt(123456))
        .intField(7, 99)
        .strField(8, "farm")
        .strField(9, "eu");
    EXPECT_EQ(packBytes(s), want.b);

    VnSupe back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.name().str(), "supe1");
    EXPECT_EQ(back.address().value(), static_cast<unsigned>(kTenZeroZeroFive));
    EXPECT_TRUE(back.state().active());
    EXPECT_EQ(back.flags(), 0x12);
    EXPECT_EQ(back.id(), 4);
    EXPECT_EQ(back.lastsync().value(), 123456);
    EXPECT_EQ(back.total(), 99);
    EXPECT_EQ(back.domain().str(), "farm");
    EXPECT_EQ(back.region().str(), "eu");

    const std::string xml = xmlOf(s);
    EXPECT_TRUE(inOrder(
        xml, {"name", "address", "state", "flags", "id", "lastsync", "total", "domain", "region"}))
        << xml;
    EXPECT_EQ(topLevelCount(xml), 9);
    VnSupe fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.region().str(), "eu");
    EXPECT_EQ(fromX.lastsync().value(), 123456);
    EXPECT_TRUE(fromX.state().active());

    VnSupe copied(back);
    // clear() is no reset to defaults: the fields checked here must survive it, so the id stays 4
    // and does not go back to -1.
    copied.clear();
    EXPECT_EQ(copied.name().str(), "supe1");
    EXPECT_EQ(copied.id(), 4);
    EXPECT_EQ(copied.total(), 99);
    EXPECT_EQ(copied.lastsync().value(), 123456);
    EXPECT_EQ(copied.domain().str(), "farm");
}

TEST(VnRequest, SatisfiedStaysLocalButCopies) {
    VnRequest r;
    EXPECT_EQ(r.satisfied(), 0);
    EXPECT_EQ(r.type(), 93);
    EXPECT_EQ(r.typeXML().str(), "request");
    // Set before packing so that the flag would show up if it reached the bytes or the XML.
    // Records read from either form must keep the default 0.
    r.satisfied(1);

    Bytes want;
    // The bodies come from the request's own parts, so this pins field numbers, type codes and
    // order, not the inner layout of the two parts.
    want.header()
        .objField(1, VnReservation::kType, body(r.reservation()))
        .objField(2, VnSubjob::kType, body(r.subjob()));
    EXPECT_EQ(packBytes(r), want.b);

    VnRequest fresh;
    ASSERT_EQ(fromBytes(fresh, want), 0);
    EXPECT_EQ(fresh.satisfied(), 0);

    const std::string xml = xmlOf(r);
    EXPECT_TRUE(inOrder(xml, {"reservation", "subjob"})) << xml;
    EXPECT_EQ(topLevelCount(xml), 2);
    VnRequest fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.satisfied(), 0);

    VnRequest copied(r);
    EXPECT_EQ(copied.satisfied(), 1);
    VnRequest assigned;
    assigned = r;
    EXPECT_EQ(assigned.satisfied(), 1);
}

TEST(VnRunMessages, ListsCarryTheirCodes) {
    EXPECT_EQ(VnPostList().type(), 134);
    EXPECT_EQ(VnPostList().typeXML().str(), "post_list");
    EXPECT_EQ(VnSupeList().type(), 173);
    EXPECT_EQ(VnSupeList().typeXML().str(), "supe_list");
    EXPECT_EQ(VnRequestList().type(), 94);
    EXPECT_EQ(VnRequestList().typeXML().str(), "request_list");

    VnSupeList list;
    for (int id : {1, 2}) {
        VnSupe* s = new VnSupe();
        s->id(id);
        list.push(s);
    }
    Bytes first;
    // Body of the first supe, built without header() because a nested record carries none. Only
    // the id differs from the defaults, yet empty strings and zeros are still written.
    first.strField(1, "").objField(2, 13, oneInt(0)).objField(3, 8, oneInt(0));
    first.intField(4, 0).intField(5, 1).objField(6, 33, oneInt(0)).intField(7, 0);
    first.strField(8, "").strField(9, "");
    const std::vector<unsigned char> bytes = packBytes(list);
    Bytes prefix;
    // A list writes its length in field 1, then an item as field 10 with the item's type code. The
    // prefix ends after the first item; the second is checked by unpacking.
    prefix.header().intField(1, 2).objField(10, 172, first);
    // Must hold before the next line: an iterator moved past the end of bytes is undefined
    // behaviour.
    ASSERT_GE(bytes.size(), prefix.b.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + prefix.size()), prefix.b);

    VnSupeList back;
    ASSERT_EQ(
        back.unpack(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
        0);
    ASSERT_EQ(back.length(), 2);
    EXPECT_EQ(back.get(1)->id(), 2);
}

TEST(VnRunMessages, WrongKindIsNotTakenForTheExpectedRecord) {
    // A time where the supervisor's address belongs: the address keeps its
    // value and nothing after the foreign record is trusted.
    Bytes stream;
    stream.header().strField(1, "s").objField(2, 33, oneInt(77)).intField(5, 8);
    VnSupe s;
    s.address(VnAddress(VnString("1.2.3.4")));
    // The return value is still 0, so a foreign record is not reported as an error. Field 1 came
    // before it and is kept; field 5 with id 8 comes after it and is dropped.
    ASSERT_EQ(fromBytes(s, stream), 0);
    EXPECT_EQ(s.name().str(), "s");
    EXPECT_EQ(s.address().stringvalue().str(), "1.2.3.4");
    EXPECT_EQ(s.id(), -1);

    // A subscription where a post's address belongs.
    Bytes post;
    post.header().intField(2, 9).objField(3, 152, oneInt(1));
    VnPost p;
    // The pid survives because field 2 precedes the foreign record; the address stays blank
    // instead of taking the 1 inside it.
    ASSERT_EQ(fromBytes(p, post), 0);
    EXPECT_EQ(p.pid(), 9);
    EXPECT_TRUE(p.address().blank());
}

}  // namespace
