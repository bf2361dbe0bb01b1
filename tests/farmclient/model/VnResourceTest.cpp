/*
 * Checks resources, which count used against total, and reservations, which claim a share of them,
 * as text, binary stream and XML. A reservation text is parsed into class, name, count and
 * greediness; works() and check() then ask whether it fits, and accept() and release() move the
 * used count. The hash does the same for a whole comma-separated text, finding each resource by
 * class and name. Used counts are not held between zero and the total: they can go negative or
 * past the total, and are limited only by the range of an int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ModelTestUtil.h"
#include "core/VnStringHash.h"
#include "model/VnReservation.h"
#include "model/VnReservationHash.h"
#include "model/VnReservationList.h"
#include "model/VnResource.h"
#include "model/VnResourceHash.h"
#include "model/VnResourceList.h"
#include "model/VnValue.h"

using model_test::Bytes;

namespace {

TEST(VnResourceClass, NamesAndPredicatesFollowTheClassTable) {
    struct Case {
        int code;
        const char* name;
        bool host;
        bool global;
    };
    const Case cases[] = {
        {0, "unknown", false, false},     {1, "unlimited", false, false},
        {2, "host", true, false},         {3, "global", false, true},
        {4, "scoped", true, true},        {5, "license", false, true},
        {6, "scopedlicense", true, true}, {7, "global_host", false, true},
        {8, "license_host", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VnResource::clsname(c.code).str(), c.name);
        const int back = c.code == 0 ? 0 : c.code;
        EXPECT_EQ(VnResource::clscode(VnString(c.name)), back) << c.name;
        // ishost() and isglobal() are not opposites: both scoped classes answer true to each,
        // while unknown and unlimited answer false to each.
        VnReservation r;
        r.cls(c.code);
        EXPECT_EQ(r.ishost(), c.host) << c.name;
        EXPECT_EQ(r.isglobal(), c.global) << c.name;
    }
    // A code outside the table reads as "unknown", and a name that does not match exactly, case
    // included, gives code 0.
    EXPECT_EQ(VnResource::clsname(9).str(), "unknown");
    EXPECT_EQ(VnResource::clsname(-1).str(), "unknown");
    EXPECT_EQ(VnResource::clscode(VnString("Host")), 0);
    EXPECT_EQ(VnResource::clscode(VnString("")), 0);
}

TEST(VnResourceText, ParsesAndWritesTheTable) {
    struct Case {
        const char* text;
        int cls;
        const char* name;
        int used;
        int total;
        const char* full;
    };
    // A single number is the total, with used at 0; two numbers need the slash, so "3 8" leaves
    // both at 0. The unlimited class drops its counts. An unknown class keeps the name but writes
    // an empty text, and without "=" nothing is set at all.
    const Case cases[] = {
        {"host.processors=8", 2, "processors", 0, 8, "host.processors=0/8"},
        {"host.processors=3/8", 2, "processors", 3, 8, "host.processors=3/8"},
        {" global . lic = 2 / 5", 3, "lic", 2, 5, "global.lic=2/5"},
        {"license_host.a=1", 8, "a", 0, 1, "license_host.a=0/1"},
        {"unlimited.disk=5", 1, "disk", 0, 0, "unlimited.disk"},
        {"bogus.x=5", 0, "x", 0, 0, ""},
        {"host.processors=3 8", 2, "processors", 0, 0, "host.processors=0/0"},
        {"host.processors", 0, "", 0, 0, ""},
        // A used count below zero (left by releases) reads back as written.
        {"host.processors=-2/8", 2, "processors", -2, 8, "host.processors=-2/8"},
    };
    for (const auto& c : cases) {
        VnResource r{VnString(c.text)};
        EXPECT_EQ(r.cls(), c.cls) << c.text;
        EXPECT_EQ(r.name().str(), c.name) << c.text;
        EXPECT_EQ(r.used(), c.used) << c.text;
        EXPECT_EQ(r.total(), c.total) << c.text;
        EXPECT_EQ(r.fullname().str(), c.full) << c.text;
        EXPECT_EQ(r.simplename().str(), c.full) << c.text;
    }
    // The constructor takes total before used, while the text shows used first: 4 and 1 are
    // written as 1/4. A text that cannot be parsed leaves the object as it was.
    VnResource kept(2, VnString("gpu"), 4, 1);
    kept.fullname(VnString("no equals sign"));
    EXPECT_EQ(kept.fullname().str(), "host.gpu=1/4");
    EXPECT_EQ(kept.resname().str(), "host.gpu");
}

TEST(VnResourceText, MonitorSuppliesTheTotal) {
    VnResource r{VnString("host.slots=value 6")};
    ASSERT_NE(r.monitor(), nullptr);
    // Attaching the monitor does not refresh the resource, so the total stays 0 until refresh()
    // reads the 6. The second refresh() finds no change and returns false.
    EXPECT_EQ(r.total(), 0);
    EXPECT_EQ(r.fullname().str(), "host.slots=value 6");
    EXPECT_EQ(r.simplename().str(), "host.slots=0/0");
    VnStringHash vars;
    EXPECT_TRUE(r.refresh(vars));
    EXPECT_EQ(r.total(), 6);
    EXPECT_FALSE(r.refresh(vars));
    // Copies leave the monitor behind.
    VnResource copy(r);
    EXPECT_EQ(copy.monitor(), nullptr);
    EXPECT_EQ(copy.total(), 6);
    EXPECT_FALSE(copy.refresh(vars));
    // A composed text with a blank is quoted.
    r.total(new VnValue(VnString("a b")));
    EXPECT_EQ(r.fullname().str(), "host.slots=value 'a b'");
    // A line break calls for braces, where a blank alone gets single quotes.
    r.total(new VnValue(VnString("a\nb")));
    EXPECT_EQ(r.fullname().str(), "host.slots=value {a\nb}");
}

// Counts come from the farm: sums past what an int holds stay at its ends.
TEST(VnResourceCounts, SumsPastTheIntRangeStayAtItsEnds) {
    // Third row: twice -2072745074 is -4145490148, below an int, so used stops at INT_MIN. What is
    // available would then be 8 + 2147483648, above an int, and stops at INT_MAX. In the last row
    // used is small, and it is the subtraction INT_MIN - 1 that must not wrap.
    const struct {
        int total, used, count;
        bool release;
        int usedAfter, availAfter;
    } cases[] = {
        {8, 0, 3, false, 3, 5},
        {8, 3, 3, true, 0, 8},
        {8, -2072745074, -2072745074, false, INT_MIN, INT_MAX},
        {INT_MAX, INT_MAX - 1, 5, false, INT_MAX, 0},
        {8, INT_MIN + 1, 5, true, INT_MIN, INT_MAX},
        {INT_MIN, 1, 0, false, 1, INT_MIN},
    };
    for (const auto& c : cases) {
        VnResource r(VnResource::kHost, VnString("slots"), c.total, c.used);
        const VnReservation want(VnResource::kHost, VnString("slots"), c.count);
        if (c.release) {
            r.release(want);
        } else {
            r.accept(want);
        }
        EXPECT_EQ(r.used(), c.usedAfter) << c.total << " " << c.used << " " << c.count;
        EXPECT_EQ(r.avail(), c.availAfter) << c.total << " " << c.used << " " << c.count;
    }
}

TEST(VnReservationText, ParsesAndWritesTheTable) {
    struct Case {
        const char* text;
        int cls;
        const char* name;
        int count;
        int greed;
        int max;
        const char* full;
    };
    // Greediness codes the suffix: -1 for "+", -2 for "*", -3 for "-", 0 for none; a number after
    // the "+" is the maximum. "all" is a count of 1 with "*", so it is written as "1*". For a
    // global class the suffix is ignored, and for unlimited or unknown classes the count stays 1
    // whatever the text says. Unlike a resource, a reservation without "=" still takes its class
    // and name, with a count of 1.
    const Case cases[] = {
        {"host.processors=all", 2, "processors", 1, -2, 0, "host.processors=1*"},
        {"host.processors=2+4", 2, "processors", 2, -1, 4, "host.processors=2+4"},
        {"host.processors=2*", 2, "processors", 2, -2, 0, "host.processors=2*"},
        {"host.processors=3-", 2, "processors", 3, -3, 0, "host.processors=3-"},
        {"host.processors=3", 2, "processors", 3, 0, 0, "host.processors=3"},
        {"host.mem=3 x", 2, "mem", 3, 0, 0, "host.mem=3"},
        {"global.lic=2+4", 3, "lic", 2, 0, 0, "global.lic=2"},
        {"scoped.s=5", 4, "s", 5, 0, 0, "scoped.s=5"},
        {"unlimited.u=9", 1, "u", 1, 0, 0, "unlimited.u"},
        {"other.x=9", 0, "x", 1, 0, 0, "unknown.x=unknown"},
        {"host.processors", 2, "processors", 1, 0, 0, "host.processors=1"},
    };
    for (const auto& c : cases) {
        VnReservation r{VnString(c.text)};
        EXPECT_EQ(r.cls(), c.cls) << c.text;
        EXPECT_EQ(r.name().str(), c.name) << c.text;
        EXPECT_EQ(r.count(), c.count) << c.text;
        EXPECT_EQ(r.greediness(), c.greed) << c.text;
        EXPECT_EQ(r.maximum(), c.max) << c.text;
        EXPECT_EQ(r.fullname().str(), c.full) << c.text;
    }
    VnReservation kept(3, VnString("lic"), 4);
    // Set directly, the suffix sticks even on a global class and is written out. An empty text
    // changes nothing, and a new one updates the count but not the greediness.
    kept.greediness(-1);
    kept.fullname(VnString(""));
    EXPECT_EQ(kept.fullname().str(), "global.lic=4+");
    kept.fullname(VnString("global.lic=7"));
    EXPECT_EQ(kept.greediness(), -1);  // global classes keep their suffix
    EXPECT_EQ(kept.count(), 7);
}

TEST(VnResourceAccounting, BooksAndReleasesReservations) {
    const VnReservation greedyCapped{VnString("host.processors=2+4")};
    VnResource busy(2, VnString("processors"), 8, 6);
    // Only 2 of 8 are free, so the greedy claim ends at 2, short of its maximum. On the idle
    // resource 8 are free and the maximum of 4 is the limit.
    busy.accept(greedyCapped);
    EXPECT_EQ(busy.used(), 8);  // the two that were free
    VnResource idle(2, VnString("processors"), 8, 0);
    idle.accept(greedyCapped);
    EXPECT_EQ(idle.used(), 4);

    const VnReservation greedy{VnString("host.processors=2+")};
    VnResource all(2, VnString("processors"), 8, 1);
    // Without a maximum the claim takes all 7 that are free. Releasing the same reservation gives
    // back only its count of 2, not the 7 taken, which leaves 6 in use.
    all.accept(greedy);
    EXPECT_EQ(all.used(), 8);
    all.release(greedy);
    EXPECT_EQ(all.used(), 6);
    // Release does not stop at zero: 6 - 10 leaves -4, and clear() is what brings it back to 0.
    all.release(VnReservation(2, VnString("processors"), 10));
    EXPECT_EQ(all.used(), -4);
    all.clear();
    EXPECT_EQ(all.used(), 0);

    const VnReservation plain{VnString("host.processors=3")};
    VnResource r(2, VnString("processors"), 4, 2);
    EXPECT_TRUE(r.works(plain));   // fits the total
    EXPECT_FALSE(r.check(plain));  // not what is free
    // accept() books without asking check() first: 2 + 3 gives 5 of 4 in use and -1 available. A
    // caller that must not overbook has to check beforehand.
    r.accept(plain);
    EXPECT_EQ(r.used(), 5);
    EXPECT_EQ(r.avail(), -1);

    VnResource other(3, VnString("processors"), 100, 0);
    // The names are equal and 100 are free, yet a global resource does not serve a host
    // reservation: the classes must match.
    EXPECT_FALSE(other.works(plain));
    EXPECT_FALSE(other.check(plain));

    const VnReservation star{VnString("host.processors=2*")};
    // With "*" the resource has to be wholly unused: one of 8 in use fails the check although 7
    // are free. The names "p" and "processors" differ here, so check() does not compare them; the
    // hash selects by name before calling.
    EXPECT_TRUE(VnResource(2, VnString("p"), 2, 0).check(star));
    EXPECT_FALSE(VnResource(2, VnString("p"), 8, 1).check(star));

    VnResource unlimited(1, VnString("u"), 0, 0);
    // The total of 0 is not applied to the unlimited class, so a count of 50 passes both tests.
    EXPECT_TRUE(unlimited.check(VnReservation(1, VnString("u"), 50)));
    EXPECT_TRUE(unlimited.works(VnReservation(1, VnString("u"), 50)));
}

TEST(VnResourceStream, GoldenBytesAndXml) {
    VnResource r(2, VnString("processors"), 8, 3);
    // On the wire the fields are name, total, used and class, numbered 1 to 4.
    const std::string expected = Bytes()
                                     .header()
                                     .strField(1, "processors")
                                     .intField(2, 8)
                                     .intField(3, 3)
                                     .intField(4, 2)
                                     .bytes();
    EXPECT_EQ(model_test::packed(r), expected);
    VnResource back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.fullname().str(), "host.processors=3/8");
    EXPECT_EQ(r.type(), 10);
    EXPECT_EQ(r.typeXML().str(), "resource");
    EXPECT_EQ(model_test::xmlElementOrder(r), "name,total,used,cls");
    VnResource xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(r, xml));
    EXPECT_EQ(xml.fullname().str(), "host.processors=3/8");
}

TEST(VnReservationStream, GoldenBytesKeepTheMaximum) {
    VnReservation r{VnString("host.processors=2+4")};
    // Fields 1 to 4 are name, count, class and maximum; the greediness comes last as field 7, with
    // 5 and 6 unused. Field 3 is thus the class here but the used count in a resource, so the two
    // layouts cannot stand in for each other.
    const std::string expected = Bytes()
                                     .header()
                                     .strField(1, "processors")
                                     .intField(2, 2)
                                     .intField(3, 2)
                                     .intField(4, 4)
                                     .intField(7, -1)
                                     .bytes();
    EXPECT_EQ(model_test::packed(r), expected);
    VnReservation back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.maximum(), 4);
    EXPECT_EQ(back.greediness(), -1);
    EXPECT_EQ(back.fullname().str(), "host.processors=2+4");
    EXPECT_EQ(r.type(), 27);
    EXPECT_EQ(model_test::xmlElementOrder(r), "name,count,cls,maximum,greediness");
    VnReservation xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(r, xml));
    EXPECT_EQ(xml.fullname().str(), "host.processors=2+4");
    // A default reservation claims one.
    EXPECT_EQ(VnReservation().count(), 1);
}

TEST(VnResourceContainers, ListsKeepDuplicatesHashesTheLaterItem) {
    const VnString text("host.processors=1/8,host.mem=2/4,host.processors=3/16");
    VnResourceList list;
    list.push(new VnResource(2, VnString("old"), 1, 1));
    // revert() replaces the contents, so "old" is gone and the length is 3, not 4.
    list.revert(text);
    ASSERT_EQ(list.length(), 3);
    EXPECT_EQ(list.convert().str(), text.str());
    EXPECT_EQ(list.simpleconvert().str(), text.str());
    ASSERT_NE(list.find(VnString("mem")), nullptr);
    EXPECT_EQ(list.find(VnString("mem"))->total(), 4);
    // Of two items with the same name, find() returns the first, the one with total 8.
    EXPECT_EQ(list.find(VnString("processors"))->total(), 8);
    EXPECT_EQ(list.find(VnString("host.mem")), nullptr);

    VnResourceHash hash;
    hash.revert(text);
    ASSERT_EQ(hash.length(), 2);
    // The later "3/16" took the place of "1/8" under the same key.
    EXPECT_EQ(hash.get(VnString("host.processors"))->total(), 16);
    VnResourceHash back;
    back.revert(hash.convert());
    EXPECT_EQ(back.length(), 2);
    EXPECT_EQ(back.get(VnString("host.mem"))->used(), 2);
    // reset() clears the used counts but keeps the entries and their totals.
    hash.reset();
    EXPECT_EQ(hash.get(VnString("host.mem"))->used(), 0);

    EXPECT_EQ(VnResourceList().convert().str(), "");
    EXPECT_EQ(VnResourceHash().convert().str(), "");

    VnReservationList rl;
    rl.revert(VnString("host.processors=all, global.lic=2"));
    ASSERT_EQ(rl.length(), 2);
    EXPECT_EQ(rl.convert().str(), "host.processors=1*,global.lic=2");
    VnReservationHash rh;
    // Repeated reservations are not added up: the second replaces the first, so 5 remains and not
    // 7.
    rh.revert(VnString("global.lic=2,global.lic=5"));
    ASSERT_EQ(rh.length(), 1);
    EXPECT_EQ(rh.convert().str(), "global.lic=5");
    EXPECT_EQ(rh.type(), 68);
}

TEST(VnResourceContainers, HashBooksReservationTexts) {
    VnResourceHash hash;
    hash.revert(VnString("host.processors=2/8,global.lic=0/1"));
    // An empty text asks for nothing and passes. With 2 of 8 in use, 6 fit and 7 do not, while
    // works() compares 7 with the total of 8 and agrees. A resource the hash does not hold fails
    // both.
    EXPECT_TRUE(hash.check(VnString("")));
    EXPECT_TRUE(hash.check(VnString("host.processors=6,global.lic=1")));
    EXPECT_FALSE(hash.check(VnString("host.processors=7")));
    EXPECT_TRUE(hash.works(VnString("host.processors=7")));
    EXPECT_FALSE(hash.check(VnString("host.gpu=1")));
    EXPECT_FALSE(hash.works(VnString("host.gpu=1")));
    // The unknown "host.gpu" is skipped without stopping the rest: processors go from 2 to 5, and
    // the license that follows it is booked too.
    hash.accept(VnString("host.processors=3,host.gpu=1,global.lic=1"));
    EXPECT_EQ(hash.get(VnString("host.processors"))->used(), 5);
    EXPECT_EQ(hash.get(VnString("global.lic"))->used(), 1);
    hash.release(VnString("host.processors=1,global.lic=1"));
    EXPECT_EQ(hash.get(VnString("host.processors"))->used(), 4);
    EXPECT_EQ(hash.get(VnString("global.lic"))->used(), 0);
}

TEST(VnResourceContainers, StreamAsTheirOwnTypes) {
    VnResourceList list;
    list.push(new VnResource(2, VnString("p"), 8, 1));
    // Field 1 holds the number of items, and the items start at field 10. Each is written with its
    // type number, 10 for a resource, and its body has no header of its own.
    const std::string expected =
        Bytes()
            .header()
            .intField(1, 1)
            .objField(10, 10, Bytes().strField(1, "p").intField(2, 8).intField(3, 1).intField(4, 2))
            .bytes();
    EXPECT_EQ(model_test::packed(list), expected);
    EXPECT_EQ(list.type(), 11);
    EXPECT_EQ(list.typeXML().str(), "resource_list");

    // A reservation where a resource is expected is skipped, never cast.
    const std::string wrong =
        Bytes()
            .header()
            .intField(1, 1)
            .objField(
                10, 27,
                Bytes().strField(1, "p").intField(2, 8).intField(3, 2).intField(4, 0).intField(7,
                                                                                               0))
            .bytes();
    VnResourceList back;
    // The item claims type 27, a reservation. Whether it is dropped or leaves a blank entry is
    // open, so the checks accept a length of 0 or 1; what matters is that its 8 never shows up as
    // a total.
    back.unpack(wrong.data(), static_cast<int>(wrong.size()));
    ASSERT_LE(back.length(), 1);
    for (int i = 0; i < back.length(); ++i) {
        EXPECT_EQ(back.get(i)->total(), 0);  // a blank, not the reservation's fields
        EXPECT_EQ(back.get(i)->cls(), 0);
    }
    // A hash stores the key at field 10 and the object at field 30. The object here is of type 90,
    // a property, under a key that would suit a resource.
    const std::string wrongHash =
        Bytes()
            .header()
            .intField(1, 1)
            .strField(10, "host.p")
            .objField(30, 90, Bytes().strField(2, "v").strField(1, "p").intField(3, 2))
            .bytes();
    VnResourceHash hashOfWrong;
    hashOfWrong.unpack(wrongHash.data(), static_cast<int>(wrongHash.size()));
    const VnResource* blank = hashOfWrong.get(VnString("host.p"));
    // As with the list, no entry at all is as good as a blank one, so null is not a failure.
    if (blank != nullptr) {
        EXPECT_EQ(blank->cls(), 0);
        EXPECT_EQ(blank->name().str(), "");
    }

    VnResourceHash hash;
    hash.revert(VnString("host.p=1/2"));
    const std::string h = model_test::packed(hash);
    VnResourceHash hashBack;
    ASSERT_TRUE(model_test::unpacks(hashBack, h));
    ASSERT_NE(hashBack.get(VnString("host.p")), nullptr);
    EXPECT_EQ(hashBack.convert().str(), "host.p=1/2");
    EXPECT_EQ(hash.type(), 67);
    EXPECT_EQ(hash.typeXML().str(), "resource_hash");
    VnReservationList rl;
    EXPECT_EQ(rl.type(), 28);
    EXPECT_EQ(rl.typeXML().str(), "reservation_list");
    // The hash goes through the binary stream above, the list through XML here; both are compared
    // by their text form.
    VnResourceList xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(list, xml));
    EXPECT_EQ(xml.convert().str(), "host.p=1/8");
}

}  // namespace
