/*
 * Fixes the stream layout of a work item, its XML element order and its small calculations. One
 * helper fills an item, a second writes by hand the bytes that item must pack to, and the tests
 * compare the two after packing, unpacking, XML and copying. A new or moved field therefore means
 * changing both helpers together. The list test wraps the same bytes to show what a list stores
 * and what it keeps in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "RecordTestUtil.h"
#include "core/VnContentRegistry.h"
#include "model/VnWork.h"
#include "model/VnWorkHash.h"
#include "model/VnWorkList.h"

using namespace rectest;

namespace {

// A time packs as an object with one integer field; the three time fields of the item share this
// body.
Bytes timeBody(int v) {
    Bytes b;
    b.intField(1, v);
    return b;
}

// The numbers differ from field to field, so two fields swapped in the stream would change the
// bytes.
VnWork filled() {
    VnWork w;
    w.name(VnString("0007"));
    w.status(VnStatus(VnStatus::kRunning));
    w.subid(2);
    w.host(VnString("node1"));
    w.data(VnString("d"));
    w.result(VnString("r"));
    w.dependency(VnString("dep"));
    w.address(VnAddress(0x0A000001));
    w.macaddress(VnMacAddress(VnString("AA:BB:CC:DD:EE:FF")));
    w.pid(12);
    w.id(3);
    w.retry(4);
    w.retrydelay(5);
    w.seq(6);
    w.count(7);
    w.percent(50);
    w.lastupdate(VnTime(100));
    w.timestart(VnTime(200));
    w.timecomplete(VnTime(300));
    w.timecumulative(42);
    return w;
}

// The work item's stream, field by field in the order of its table.
Bytes filledBytes() {
    // The nested objects are built first, since objField takes a finished body together with its
    // field number and type.
    Bytes status, address, mac;
    status.intField(1, 0x150);
    address.intField(1, 0x0A000001);
    mac.strField(1, "AA:BB:CC:DD:EE:FF");
    Bytes b;
    // The order is that of the stream, not of the field numbers: 19 stands between 10 and 11, and
    // 20 comes last.
    b.i32(1)
        .strField(1, "0007")
        .intField(2, 2)
        .strField(3, "node1")
        .objField(4, 2, status)
        .objField(5, 13, address)
        .intField(6, 12)
        .strField(7, "d")
        .intField(8, 3)
        .strField(9, "r")
        .intField(10, 4)
        .intField(19, 5)
        .intField(11, 7)
        .strField(12, "dep")
        .intField(13, 50)
        .objField(14, 33, timeBody(100))
        .intField(15, 6)
        .objField(16, 33, timeBody(200))
        .objField(17, 33, timeBody(300))
        .objField(18, 155, mac)
        .intField(20, 42);
    return b;
}

TEST(VnWork, DefaultsAndIdText) {
    VnWork w;
    EXPECT_EQ(w.pid(), -1);
    EXPECT_EQ(w.id(), -1);
    EXPECT_EQ(w.subid(), -1);
    EXPECT_EQ(w.retry(), 0);
    EXPECT_EQ(w.percent(), 0);
    EXPECT_TRUE(w.none());
    // The id text is the pid, a colon and the name; the name is still empty here.
    EXPECT_EQ(w.workid().str(), "-1:");
    w.pid(12);
    w.name("7xyz", 1);
    EXPECT_EQ(w.workid().str(), "12:7");
    // The result is the remainder of the pid: 12 by 5 leaves 2, and below, -7 by 5 leaves -2, so
    // the sign of the pid is kept.
    EXPECT_EQ(w.sid(5), 2);
    w.pid(-7);
    EXPECT_EQ(w.sid(5), -2);
    // A bad login counts as active but not as assigned.
    w.status(VnStatus(VnStatus::kBadlogin));
    EXPECT_TRUE(w.active());
    EXPECT_FALSE(w.assigned());
}

TEST(VnWork, GoldenStreamAndRoundTrips) {
    VnWork w = filled();
    EXPECT_EQ(packBytes(w), filledBytes().b);

    VnWork back;
    ASSERT_EQ(unpackBytes(back, filledBytes().b), 0);
    EXPECT_EQ(packBytes(back), filledBytes().b);
    EXPECT_EQ(back.address().value(), 0x0A000001u);
    EXPECT_EQ(back.macaddress().value().str(), "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(back.timecomplete().value(), 300);

    // Field 19 after field 11 reads the same.
    Bytes moved;
    // The reader goes by field number here, so 19 may come after 11 although the writer puts it
    // before.
    moved.i32(1).intField(10, 4).intField(11, 7).intField(19, 5);
    VnWork m;
    ASSERT_EQ(unpackBytes(m, moved.b), 0);
    EXPECT_EQ(m.retrydelay(), 5);
    EXPECT_EQ(m.count(), 7);
    EXPECT_EQ(m.pid(), -1);  // absent fields keep their values

    VnWork x;
    ASSERT_EQ(unpackXml(x, xmlOf(w)), 0);
    EXPECT_EQ(packBytes(x), filledBytes().b);
    VnWork c(w);
    EXPECT_EQ(packBytes(c), filledBytes().b);
}

TEST(VnWork, XmlElementsInOrder) {
    VnWork w = filled();
    const std::string xml = xmlOf(w);
    const char* names[] = {"name",       "sub_id",        "host",        "status",
                           "address",    "pid",           "data",        "id",
                           "result",     "retry",         "retrydelay",  "count",
                           "dependency", "percent",       "last_update", "seq",
                           "time_start", "time_complete", "mac_address", "time_cumulative"};
    size_t at = 0;
    for (const char* n : names) {
        // Each search starts where the last name was found, so a name out of order is not found.
        // The newline and single tab match elements one level deep, not those nested deeper.
        const size_t found = xml.find("\n\t<" + std::string(n) + ">", at);
        ASSERT_NE(found, std::string::npos) << n;
        at = found;
    }
}

TEST(VnWorkList, StatusAndTallyStayInMemory) {
    VnWorkList list;
    list.push(new VnWork(filled()));
    // The status and the tally are set so that the byte comparison below shows neither is written.
    list.status(VnStatus(VnStatus::kRunning));
    list.tally().running(3);
    Bytes want;
    want.i32(1).intField(1, 1);
    Bytes body;
    // The bytes are held in one variable because both iterators must come from the same vector;
    // two calls would give two.
    const ByteVec whole = filledBytes().b;
    // The first four bytes, the leading i32(1), are dropped: an item inside a list is stored
    // without them.
    body.raw(ByteVec(whole.begin() + 4, whole.end()));
    want.objField(10, 14, body);
    EXPECT_EQ(packBytes(list), want.b);
    VnWorkList back;
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    ASSERT_EQ(back.length(), 1);
    EXPECT_EQ(back.get(0)->workid().str(), "12:0007");
    EXPECT_TRUE(back.status().none());
    VnWorkList copied(list);
    EXPECT_EQ(copied.length(), 1);
    // A copied list carries its items, but its tally starts again at 0.
    EXPECT_EQ(copied.tally().running(), 0);
    EXPECT_EQ(list.type(), 15);

    VnWorkHash byName;
    byName.set(new VnWork(filled()), VnString("0007"));
    ASSERT_NE(byName.get(VnString("0007")), nullptr);
    EXPECT_EQ(byName.type(), 70);

    // The registry must make an object for the item's code and the list's code; the caller deletes
    // it.
    for (int code : {14, 15}) {
        VnPack* p = VnContentRegistry::create(code);
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->type(), code);
        delete p;
    }
}

}  // namespace
