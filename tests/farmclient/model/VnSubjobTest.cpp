/*
 * Checks the subjob record and its list. One helper builds a subjob with its fields set and
 * another builds the matching bytes, so the two must be changed together. Packing, unpacking, XML
 * and assignment are all judged by comparing packed bytes, which covers the whole record in one
 * check.
 */
#include <gtest/gtest.h>

#include <string>

#include "RecordTestUtil.h"
#include "core/VnContentRegistry.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"

using namespace rectest;

namespace {

// The numbers are chosen to differ from one another, so a field written in the wrong place changes
// the bytes.
VnSubjob filled() {
    VnSubjob j;
    j.id(2);
    j.pid(12);
    j.host(VnString("node1"));
    j.status(VnStatus(VnStatus::kRunning));
    j.address(VnAddress(0x0A000002));
    j.data(VnString("d"));
    j.result(VnString("r"));
    j.macaddress(VnMacAddress(VnString("AA:BB:CC:DD:EE:01")));
    j.retry(3);
    j.count(4);
    j.lastupdate(VnTime(100));
    j.seq(5);
    j.timestart(VnTime(200));
    j.timecomplete(VnTime(300));
    j.allocations(VnString("host.processors=4"));
    j.timecumulative(60);
    return j;
}

// Field 6, the last update, is written after field 11 and not after 5. The nested bodies start
// straight with their field, without the leading 1 that the outer record has. The names t6, t13
// and t14 refer to the field numbers of the three times.
Bytes filledBytes() {
    Bytes status, address, mac, t6, t13, t14;
    status.intField(1, 0x150);
    address.intField(1, 0x0A000002);
    mac.strField(1, "AA:BB:CC:DD:EE:01");
    t6.intField(1, 100);
    t13.intField(1, 200);
    t14.intField(1, 300);
    Bytes b;
    b.i32(1)
        .intField(1, 2)
        .intField(2, 12)
        .strField(3, "node1")
        .objField(4, 2, status)
        .objField(5, 13, address)
        .strField(7, "d")
        .strField(8, "r")
        .objField(9, 155, mac)
        .intField(10, 3)
        .intField(11, 4)
        .objField(6, 33, t6)
        .intField(12, 5)
        .objField(13, 33, t13)
        .objField(14, 33, t14)
        .strField(15, "host.processors=4")
        .intField(16, 60);
    return b;
}

TEST(VnSubjob, DefaultsPredicatesAndSlots) {
    VnSubjob d;
    EXPECT_EQ(d.id(), 0);
    EXPECT_EQ(d.pid(), 0);
    EXPECT_TRUE(d.none());
    EXPECT_EQ(d.jobSlots(), 0);
    // Even a default subjob writes all 16 fields, in the same order as a filled one.
    const std::vector<int> ids = fieldIds(packBytes(d));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 6, 12, 13, 14, 15, 16}));

    // Slots are read from the host.processors entry of the allocations text, wherever it stands,
    // and are 0 without one. With two such entries the result is 6, not the sum 8.
    struct {
        const char* allocations;
        int slots;
    } rows[] = {{"host.processors=4", 4},
                {"host.memory=100", 0},
                {"", 0},
                {"host.processors=2,host.processors=6", 6},
                {"host.memory=100,host.processors=3", 3}};
    for (const auto& r : rows) {
        VnSubjob j;
        j.allocations(VnString(r.allocations));
        EXPECT_EQ(j.jobSlots(), r.slots) << r.allocations;
    }
    VnSubjob j;
    j.pid(17);
    // 17 modulo 5 is 2.
    EXPECT_EQ(j.sid(5), 2);
    j.status(VnStatus(VnStatus::kBadlogin));
    EXPECT_TRUE(j.badlogin());
    EXPECT_TRUE(j.active());
}

TEST(VnSubjob, GoldenStreamAndRoundTrips) {
    VnSubjob j = filled();
    EXPECT_EQ(packBytes(j), filledBytes().b);
    VnSubjob back;
    ASSERT_EQ(unpackBytes(back, filledBytes().b), 0);
    EXPECT_EQ(packBytes(back), filledBytes().b);

    // Without field 6 the last update keeps its value.
    Bytes partial;
    partial.i32(1).intField(1, 9).intField(12, 1);
    VnSubjob p = filled();
    ASSERT_EQ(unpackBytes(p, partial.b), 0);
    EXPECT_EQ(p.id(), 9);
    EXPECT_EQ(p.lastupdate().value(), 100);

    const std::string xml = xmlOf(j);
    // The search resumes at the last match, so a name that comes too early in the XML is not
    // found. The newline and single tab keep it to top-level elements.
    size_t at = 0;
    for (const char* n : {"id", "pid", "host", "status", "address", "data", "result", "mac_address",
                          "retry", "count", "last_update", "seq", "time_start", "time_complete",
                          "allocations", "time_cumulative"}) {
        at = xml.find("\n\t<" + std::string(n) + ">", at);
        ASSERT_NE(at, std::string::npos) << n;
    }
    VnSubjob x;
    ASSERT_EQ(unpackXml(x, xml), 0);
    EXPECT_EQ(packBytes(x), filledBytes().b);
    VnSubjob c;
    c = j;
    EXPECT_EQ(packBytes(c), filledBytes().b);
}

TEST(VnSubjobList, StatusAndTallyStayInMemory) {
    VnSubjobList list;
    list.push(new VnSubjob(filled()));
    list.status(VnStatus(VnStatus::kRunning));
    list.tally().running(1);
    VnSubjobList back;
    // The list's own status and tally are set above but are not sent, so the list read back shows
    // defaults while the subjob itself arrives.
    ASSERT_EQ(unpackBytes(back, packBytes(list)), 0);
    ASSERT_EQ(back.length(), 1);
    EXPECT_TRUE(back.status().none());
    EXPECT_EQ(back.tally().running(), 0);
    EXPECT_EQ(list.type(), 6);
    EXPECT_EQ(list.typeXML().str(), "subjob_list");
    // The test deletes the created object itself, so the null check has to come first.
    VnPack* p = VnContentRegistry::create(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type(), 4);
    delete p;
}

}  // namespace
