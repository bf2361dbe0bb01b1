/*
 * Tests the host record, its list and its load figures. Packed hosts are compared with bytes
 * written out by hand, then decoded and sent through XML. Other tests check what a host works out
 * for itself: the version parts, which come from its properties text, and the resource counts,
 * which accept() books and release() gives back. Those counts live in the resources text, so the
 * tests parse it with VnResourceHash after each step. Copies must own their instances, so a change
 * in one host does not show in another.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnHostStats.h"
#include "model/VnJob.h"
#include "model/VnResourceHash.h"
#include "model/VnSubjob.h"

using model_test::Bytes;

namespace {

TEST(VnHost, GoldenBytesInTheWorkersFieldOrder) {
    VnHost h;
    h.name(VnString("n1"));
    h.address(VnAddress(0x0A000001));
    h.cluster(VnString("/c"));
    h.state(VnState(1));
    h.resources(VnString("host.processors=0/8"));
    h.flags(3);
    h.properties(VnString("host.vorn_version=7.5-2"));
    h.stats(VnString("s"));
    h.restrictions(VnString("r"));
    h.groups(VnString("g"));
    h.locks(VnString("l"));
    h.reason(VnString("why"));
    h.description(VnString("d"));
    h.macaddress(VnMacAddress(VnString("00:1B:21:0A:0B:0C")));
    h.jobtypes(VnString("maya"));
    h.lastupdate(VnTime(99));
    // Both are set to values other than 0, so that the zeros read after decoding prove they were
    // left out of the bytes.
    h.recontact(5);
    h.requeue(6);
    // Fields appear in the order the host writes them. Field 17, the instances, was never filled
    // and is still written, as an object holding a 0. An inner object has no header of its own.
    const std::string expected = Bytes()
                                     .header()
                                     .s(2, "n1")
                                     .obj(3, 13, Bytes().i32(1, 0x0A000001))
                                     .s(5, "/c")
                                     .obj(6, 8, Bytes().i32(1, 1))
                                     .s(7, "host.processors=0/8")
                                     .i32(12, 3)
                                     .s(13, "host.vorn_version=7.5-2")
                                     .s(14, "s")
                                     .s(15, "r")
                                     .s(16, "g")
                                     .obj(17, 6, Bytes().i32(1, 0))
                                     .s(18, "l")
                                     .s(19, "why")
                                     .s(20, "d")
                                     .obj(21, 155, Bytes().s(1, "00:1B:21:0A:0B:0C"))
                                     .s(22, "maya")
                                     .obj(23, 33, Bytes().i32(1, 99))
                                     .str();
    EXPECT_EQ(model_test::packed(h), expected);

    VnHost back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.name().str(), "n1");
    EXPECT_EQ(back.address().value(), 0x0A000001u);
    EXPECT_EQ(back.cluster().str(), "/c");
    EXPECT_EQ(back.state().integervalue(), 1);
    EXPECT_EQ(back.flags(), 3);
    EXPECT_EQ(back.macaddress().value().str(), "00:1B:21:0A:0B:0C");
    EXPECT_EQ(back.jobtypes().str(), "maya");
    EXPECT_EQ(back.lastupdate().value(), 99);
    // No field carries the version; the decoded host gets it from the properties, "7.5-2" giving
    // major 7 and minor 5.
    EXPECT_EQ(back.version().str(), "7.5-2");
    EXPECT_EQ(back.majorver(), 7);
    EXPECT_EQ(back.minorver(), 5);
    EXPECT_EQ(back.recontact(), 0);  // local values never travel
    EXPECT_EQ(back.requeue(), 0);

    EXPECT_EQ(h.type(), 9);
    EXPECT_EQ(h.typeXML().str(), "host");
    EXPECT_EQ(model_test::xmlElementOrder(h),
              "name,address,cluster,state,resources,flags,properties,stats,restrictions,"
              "groups,subjobs,locks,reason,description,mac_address,job_types,last_update");
    VnHost xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(h, xml));
    // Comparing the bytes covers the fields in one step. The major version below shows that
    // reading XML works out the version too.
    EXPECT_EQ(model_test::packed(xml), expected);
    EXPECT_EQ(xml.majorver(), 7);
}

// The number before the first dot is the major version, then come minor and point, and the text
// after the dash is the patch: 7.5.3-b1 gives 7, 5, 3 and "b1". Parts that are missing or not
// numbers, like the x in 10.x, count as 0.
TEST(VnHost, VersionFromTheVersionProperty) {
    struct Case {
        const char* properties;
        const char* version;
        int major;
        int minor;
        int point;
        const char* patch;
    };
    const Case cases[] = {
        {"host.vorn_version=7.5-2", "7.5-2", 7, 5, 0, "2"},
        {"host.os=linux,host.vorn_version=8", "8", 8, 0, 0, ""},
        {"host.vorn_version=", "", 0, 0, 0, ""},
        {"host.vorn_version=7.5.3-b1", "7.5.3-b1", 7, 5, 3, "b1"},
        {"host.vorn_version=10.x", "10.x", 10, 0, 0, ""},
        {"host.os=linux", "", 0, 0, 0, ""},
        {"", "", 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // A new host for each row, because properties without a version leave the old one in
        // place, and a reused host would carry it into the next row.
        VnHost h;
        h.properties(VnString(c.properties));
        EXPECT_EQ(h.version().str(), c.version) << c.properties;
        EXPECT_EQ(h.majorver(), c.major) << c.properties;
        EXPECT_EQ(h.minorver(), c.minor) << c.properties;
        EXPECT_EQ(h.pointver(), c.point) << c.properties;
        EXPECT_EQ(h.patchver().str(), c.patch) << c.properties;
    }
    // Without the property the version members keep what they held.
    VnHost h;
    h.properties(VnString("host.vorn_version=7.5"));
    h.properties(VnString("host.os=linux"));
    EXPECT_EQ(h.version().str(), "7.5");
    EXPECT_EQ(h.minorver(), 5);
}

// The text is the flags as one decimal number, so "12" sets the value 12.
TEST(VnHost, FlagsAsText) {
    VnHost h;
    EXPECT_EQ(h.flagsstring().str(), "0");
    h.flagsstring(VnString("12"));
    EXPECT_EQ(h.flags(), 12);
}

TEST(VnHost, CopiesOwnTheirInstances) {
    VnHost a;
    a.properties(VnString("host.vorn_version=9.1"));
    for (int i = 1; i <= 3; ++i) {
        VnSubjob* s = new VnSubjob();
        s->id(i);
        a.subjobs().push(s);
    }
    VnHost b;
    // The target starts with an instance of its own, so assignment has to replace the list: three
    // instances afterwards, not four.
    b.subjobs().push(new VnSubjob());
    b = a;
    ASSERT_EQ(b.subjobs().length(), 3);
    for (int i = 0; i < 3; ++i) {
        // Different addresses with equal ids show that the instances themselves were copied, not
        // just the pointers to them.
        EXPECT_NE(b.subjobs().get(i), a.subjobs().get(i));
        EXPECT_EQ(b.subjobs().get(i)->id(), i + 1);
    }
    EXPECT_EQ(b.majorver(), 9);
    a.subjobs().get(0)->id(42);
    // The first instance of a is now 42, while the copy made earlier keeps 1.
    EXPECT_EQ(b.subjobs().get(0)->id(), 1);
    VnHost c(a);
    EXPECT_EQ(c.subjobs().length(), 3);
    EXPECT_EQ(c.minorver(), 1);

    // The instances travel with the worker.
    VnHost back;
    ASSERT_TRUE(model_test::unpacks(back, model_test::packed(a)));
    ASSERT_EQ(back.subjobs().length(), 3);
    EXPECT_EQ(back.subjobs().get(0)->id(), 42);
}

TEST(VnHost, BooksAndReleasesReservations) {
    VnHost h;
    // Each entry reads used/total, so this host starts with 8 free processors, 100 units of memory
    // and 4 licences.
    h.resources(VnString("host.processors=0/8,host.mem=0/100,global.lic=0/4"));
    h.accept(VnString("host.processors=2+,host.mem=10,global.lic=1"));
    VnResourceHash after;
    after.revert(h.resources());
    // The plus in 2+ asks for at least 2 and takes what is free, so all 8 processors are booked;
    // the plain amounts book exactly 10 and 1.
    EXPECT_EQ(after.get(VnString("host.processors"))->used(), 8);
    EXPECT_EQ(after.get(VnString("host.mem"))->used(), 10);
    EXPECT_EQ(after.get(VnString("global.lic"))->used(), 1);

    // A greedy processors reservation releases the instance's job slots;
    // global reservations stay booked.
    h.release(VnString("host.processors=2+,host.mem=10,global.lic=1"), 8);
    VnResourceHash released;
    released.revert(h.resources());
    EXPECT_EQ(released.get(VnString("host.processors"))->used(), 0);
    EXPECT_EQ(released.get(VnString("host.mem"))->used(), 0);
    EXPECT_EQ(released.get(VnString("global.lic"))->used(), 1);
}

TEST(VnHost, BooksAJobAndReleasesOneInstance) {
    VnJob job;
    job.reservations(VnString("host.processors=2+,global.lic=1"));
    VnSubjob instance;
    instance.allocations(VnString("host.processors=6"));
    // The instance gets its slots from its allocations text. The release below depends on this 6,
    // so the test stops if it is wrong.
    ASSERT_EQ(instance.jobSlots(), 6);
    VnHost h;
    h.resources(VnString("host.processors=1/8,global.lic=0/4"));
    h.accept(job);
    VnResourceHash booked;
    booked.revert(h.resources());
    // One of the 8 processors was in use already, and the 2+ takes the remaining 7.
    EXPECT_EQ(booked.get(VnString("host.processors"))->used(), 8);
    EXPECT_EQ(booked.get(VnString("global.lic"))->used(), 1);
    h.release(job, instance);
    VnResourceHash released;
    released.revert(h.resources());
    // The job slots, not the reservation's count of 2.
    EXPECT_EQ(released.get(VnString("host.processors"))->used(), 2);
    EXPECT_EQ(released.get(VnString("global.lic"))->used(), 1);
}

TEST(VnHost, ListAndStats) {
    VnHostList list;
    // The host is handed to the list as a bare pointer and is not deleted here.
    VnHost* h = new VnHost();
    h->name(VnString("n2"));
    list.push(h);
    EXPECT_EQ(list.type(), 12);
    EXPECT_EQ(list.typeXML().str(), "host_list");
    VnHostList back;
    ASSERT_TRUE(model_test::unpacks(back, model_test::packed(list)));
    ASSERT_EQ(back.length(), 1);
    EXPECT_EQ(back.get(0)->name().str(), "n2");

    VnHostStats s;
    s.macaddress(VnMacAddress(VnString("00:1B:21:0A:0B:0C")));
    s.user_load(1);
    s.system_load(2);
    s.user_memory(3);
    s.system_memory(4);
    s.user_swap(5);
    // A negative figure checks that the sign survives both the bytes and the XML.
    s.system_swap(-6);
    const std::string expected = Bytes()
                                     .header()
                                     .obj(1, 155, Bytes().s(1, "00:1B:21:0A:0B:0C"))
                                     .i32(2, 1)
                                     .i32(3, 2)
                                     .i32(4, 3)
                                     .i32(5, 4)
                                     .i32(6, 5)
                                     .i32(7, -6)
                                     .str();
    EXPECT_EQ(model_test::packed(s), expected);
    VnHostStats sb;
    ASSERT_TRUE(model_test::unpacks(sb, expected));
    EXPECT_EQ(sb.system_swap(), -6);
    EXPECT_EQ(sb.user_memory(), 3);
    EXPECT_EQ(s.type(), 181);
    EXPECT_EQ(s.typeXML().str(), "host_stats");
    EXPECT_EQ(model_test::xmlElementOrder(s),
              "mac_address,user_load,system_load,user_memory,system_memory,user_swap,system_swap");
    VnHostStats sx;
    ASSERT_TRUE(model_test::xmlRoundTrip(s, sx));
    EXPECT_EQ(model_test::packed(sx), expected);
    // The copy is checked by its bytes, which covers the seven fields at once.
    VnHostStats copy(s);
    EXPECT_EQ(model_test::packed(copy), expected);
}

}  // namespace
