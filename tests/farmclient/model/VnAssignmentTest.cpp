/*
 * Checks the assignment and duty records in three ways: against byte streams built by hand,
 * through an XML round trip, and under copying. fill() gives the assignment tests one source
 * record, and expectLocalDefaults() then shows which of its values did not travel to a decoded or
 * copied record. The expected streams take nested records from their own packed form, so a golden
 * test pins the layout of the enclosing record and not that of its parts. The last test follows
 * one worker record shared by several duties; its steps build on each other, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunWireBytes.h"
#include "model/VnAssignment.h"
#include "model/VnAssignmentList.h"
#include "model/VnDuty.h"
#include "model/VnDutyList.h"

using namespace runwire;

namespace {

// The value does not fit a signed 32-bit int, so it is held as a long long here and cast to
// unsigned where the tests compare it.
constexpr long long kAddress = 0xC0A80105;  // 192.168.1.5

// Used twice: inOrder() checks that these names appear in this sequence, and the size of the list
// is compared with topLevelCount(). Both are needed, since inOrder() alone would let an additional
// element pass.
const std::vector<std::string> kAssignmentXml = {
    "job",         "subjob",      "proc_id", "thread_id",   "stats",    "outpos",
    "errpos",      "work",        "develop", "time_start",  "variable", "server_address",
    "outstartpos", "errstartpos", "pathmap", "automounted", "order"};

// Every wire field set away from its default; the local-only ones too.
void fill(VnAssignment& a) {
    // The positions and ids get different numbers, so two fields swapped by an encoder or a copy
    // show up, for example outpos 100 against errpos 200.
    a.job().label(VnString("lbl"));
    a.job().priority(12);
    a.procid(4242);
    a.threadid(7);
    a.outpos(100);
    a.errpos(200);
    a.outstartpos(10);
    a.errstartpos(20);
    a.develop(1);
    a.timestart().value(5000);
    a.serveraddress(VnAddress(VnString("192.168.1.5")));
    a.automounted(VnString("/mnt/a"));
    a.order(3);
    // From here on the values are local: the golden stream has no field for them, and
    // expectLocalDefaults() checks that a reader does not receive them.
    a.host(VnString("render01"));
    a.port(50011);
    a.sid(VnString("sid"));
    a.verified(1);
    a.started(1);
    // A new assignment starts with missing at 1, so 0 is the value that differs from the default.
    a.missing(0);
    a.lastpost().value(77);
}

// The fields that neither the stream, the XML nor the copy constructor carries. The tests call
// this for a new, a decoded, an XML-read and a copied record, and where names the one that failed.
void expectLocalDefaults(const VnAssignment& a, const char* where) {
    EXPECT_EQ(a.verified(), 0) << where;
    EXPECT_EQ(a.missing(), 1) << where;
    EXPECT_EQ(a.started(), 0) << where;
    EXPECT_EQ(a.host().str(), "") << where;
    EXPECT_EQ(a.port(), 0) << where;
    EXPECT_EQ(a.sid().str(), "") << where;
    EXPECT_EQ(a.lastpost().value(), 0) << where;
}

TEST(VnAssignment, NewAssignmentIsMissingWithEverythingElseClear) {
    VnAssignment a;
    EXPECT_EQ(a.type(), 25);
    EXPECT_EQ(a.typeXML().str(), "assignment");
    expectLocalDefaults(a, "new");
    EXPECT_EQ(a.develop(), 0);
    for (int v : {a.procid(), a.threadid(), a.order(), a.outpos(), a.errpos(), a.outstartpos(),
                  a.errstartpos()}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(a.timestart().value(), 0);
    EXPECT_TRUE(a.serveraddress().blank());
    EXPECT_EQ(a.work().length(), 0);
    EXPECT_EQ(a.variable().length(), 0);
    EXPECT_EQ(a.automounted().str(), "");
    EXPECT_EQ(a.work().type(), 70);
    EXPECT_EQ(a.work().typeXML().str(), "work_hash");
    EXPECT_EQ(VnAssignmentList().type(), 26);
    EXPECT_EQ(VnAssignmentList().typeXML().str(), "assignment_list");
}

// Pins ids, type codes and order of the fields. Job, subjob, stats and path map are packed
// separately with the same settings and put in as bodies without their stream header.
TEST(VnAssignment, GoldenStreamHasTheSeventeenWireFields) {
    VnAssignment a;
    fill(a);
    VnJob job;
    job.label(VnString("lbl"));
    job.priority(12);
    VnSubjob subjob;
    VnJobStats stats;
    VnPathMap pathmap;

    Bytes want;
    // The local values set by fill() have no entry here, so the equality below also proves that
    // they are not written.
    want.header()
        .objField(1, 1, body(job))
        .objField(2, VnSubjob::kType, body(subjob))
        .intField(3, 4242)
        .intField(4, 7)
        .objField(5, VnJobStats::kType, body(stats))
        .intField(6, 100)
        .intField(7, 200)
        .objField(8, 70, emptyContainer())
        .ucharField(9, 1)
        .objField(10, 33, oneInt(5000))
        .objField(11, 122, emptyContainer())
        .objField(12, 13, oneInt(kAddress))
        .intField(13, 10)
        .intField(14, 20)
        .objField(15, 154, body(pathmap))
        .strField(16, "/mnt/a")
        .intField(17, 3);
    EXPECT_EQ(packBytes(a), want.b);

    VnAssignment back;
    // Decodes the hand-built bytes, not the encoder's output, so an error made alike in encoder
    // and decoder cannot cancel out.
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.job().label().str(), "lbl");
    EXPECT_EQ(back.job().priority(), 12);
    EXPECT_EQ(back.procid(), 4242);
    EXPECT_EQ(back.threadid(), 7);
    EXPECT_EQ(back.outpos(), 100);
    EXPECT_EQ(back.errpos(), 200);
    EXPECT_EQ(back.outstartpos(), 10);
    EXPECT_EQ(back.errstartpos(), 20);
    EXPECT_EQ(back.develop(), 1);
    EXPECT_EQ(back.timestart().value(), 5000);
    EXPECT_EQ(back.serveraddress().value(), static_cast<unsigned>(kAddress));
    EXPECT_EQ(back.automounted().str(), "/mnt/a");
    EXPECT_EQ(back.order(), 3);
    expectLocalDefaults(back, "decoded");
}

TEST(VnAssignment, WorkItemsTravelByNameInBothForms) {
    VnAssignment a;
    fill(a);
    // The new items are handed to the hash by pointer and are not deleted in this test; afterwards
    // they are looked up by name only.
    VnWork* w = new VnWork();
    a.work().set(w, VnString("frame.0001"));
    a.work().set(new VnWork(), VnString("frame.0002"));

    const std::vector<unsigned char> bytes = packBytes(a);
    VnAssignment back;
    ASSERT_EQ(
        back.unpack(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())),
        0);
    EXPECT_EQ(back.work().length(), 2);
    EXPECT_NE(back.work().get(VnString("frame.0001")), nullptr);
    EXPECT_NE(back.work().get(VnString("frame.0002")), nullptr);
    // The order field is written after the work hash, so reading 3 here shows that the decoder
    // ended the nested items at the right place.
    EXPECT_EQ(back.order(), 3);

    const std::string xml = xmlOf(a);
    EXPECT_TRUE(inOrder(xml, kAssignmentXml)) << xml;
    EXPECT_EQ(topLevelCount(xml), static_cast<int>(kAssignmentXml.size()));
    VnAssignment fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.work().length(), 2);
    EXPECT_NE(fromX.work().get(VnString("frame.0002")), nullptr);
    EXPECT_EQ(fromX.procid(), 4242);
    EXPECT_EQ(fromX.errstartpos(), 20);
    EXPECT_EQ(fromX.develop(), 1);
    EXPECT_EQ(fromX.timestart().value(), 5000);
    EXPECT_EQ(fromX.serveraddress().stringvalue().str(), "192.168.1.5");
    EXPECT_EQ(fromX.automounted().str(), "/mnt/a");
    EXPECT_EQ(fromX.order(), 3);
    EXPECT_EQ(fromX.job().label().str(), "lbl");
    expectLocalDefaults(fromX, "xml");
}

TEST(VnAssignment, CopyTakesOnlyTheHandOverFields) {
    VnAssignment src;
    fill(src);
    src.work().set(new VnWork(), VnString("src-item"));

    VnAssignment target;
    // The target gets values of its own first, so that the assignment below can be seen to leave
    // them and not merely to skip empty ones.
    target.work().set(new VnWork(), VnString("own-item"));
    target.host(VnString("keep"));
    target.port(9);
    target.timestart().value(11);
    target = src;
    EXPECT_EQ(target.job().label().str(), "lbl");
    EXPECT_EQ(target.procid(), 4242);
    EXPECT_EQ(target.threadid(), 7);
    EXPECT_EQ(target.outpos(), 100);
    EXPECT_EQ(target.errpos(), 200);
    EXPECT_EQ(target.outstartpos(), 10);
    EXPECT_EQ(target.errstartpos(), 20);
    EXPECT_EQ(target.develop(), 1);
    EXPECT_EQ(target.serveraddress().value(), static_cast<unsigned>(kAddress));
    EXPECT_EQ(target.automounted().str(), "/mnt/a");
    EXPECT_EQ(target.order(), 3);
    // The target's own work items, times and local fields stay.
    EXPECT_EQ(target.work().length(), 1);
    EXPECT_NE(target.work().get(VnString("own-item")), nullptr);
    EXPECT_EQ(target.host().str(), "keep");
    EXPECT_EQ(target.port(), 9);
    EXPECT_EQ(target.timestart().value(), 11);

    // The copy constructor has no earlier values to keep, so the fields left out by the copy show
    // their defaults: no work items although src has one, and time 0 although src has 5000.
    const VnAssignment copied(src);
    EXPECT_EQ(copied.procid(), 4242);
    EXPECT_EQ(copied.work().length(), 0);
    EXPECT_EQ(copied.timestart().value(), 0);
    expectLocalDefaults(copied, "copy-constructed");

    // Changing the source afterwards leaves the copy alone.
    src.job().label(VnString("other"));
    // The job is held by value in effect: a change of label in the source does not reach the copy.
    EXPECT_EQ(copied.job().label().str(), "lbl");
}

TEST(VnDuty, GoldenStreamXmlAndCopy) {
    VnDuty d;
    EXPECT_EQ(d.type(), 44);
    EXPECT_EQ(d.typeXML().str(), "duty");
    EXPECT_EQ(d.preempt(), 0);
    EXPECT_EQ(d.instance_type(), 0);
    EXPECT_EQ(VnDutyList().type(), 45);
    EXPECT_EQ(VnDutyList().typeXML().str(), "duty_list");

    d.job().label(VnString("render"));
    d.preempt(1);
    // Neither this value nor preempt has a field in the stream below. They differ in copying:
    // preempt is copied, while instance_type is not.
    d.instance_type(static_cast<VnInstanceType>(2));
    VnJob job;
    job.label(VnString("render"));
    VnSubjob subjob;
    VnHost host;
    Bytes want;
    // The subjob, with id 2, is written ahead of the job, with id 1. The XML has the same order,
    // so sorting these by id would break the test.
    want.header()
        .objField(2, VnSubjob::kType, body(subjob))
        .objField(1, 1, body(job))
        .objField(3, VnHost::kType, body(host));
    EXPECT_EQ(packBytes(d), want.b);

    VnDuty back;
    ASSERT_EQ(fromBytes(back, want), 0);
    EXPECT_EQ(back.job().label().str(), "render");
    EXPECT_EQ(back.preempt(), 0);

    const std::string xml = xmlOf(d);
    EXPECT_TRUE(inOrder(xml, {"subjob", "job", "host"})) << xml;
    EXPECT_EQ(topLevelCount(xml), 3);
    VnDuty fromX;
    ASSERT_EQ(fromXml(fromX, xml), 0);
    EXPECT_EQ(fromX.job().label().str(), "render");
    EXPECT_EQ(fromX.preempt(), 0);

    VnDuty copied(d);
    EXPECT_EQ(copied.preempt(), 1);
    EXPECT_EQ(copied.instance_type(), 0);
    EXPECT_EQ(copied.job().label().str(), "render");
    VnDuty target;
    // A value other than the default tells "left alone" from "reset": assignment must keep 5,
    // whereas the copy constructed above starts at 0.
    target.instance_type(static_cast<VnInstanceType>(5));
    target = d;
    EXPECT_EQ(target.instance_type(), 5);
    EXPECT_EQ(target.preempt(), 1);
}

TEST(VnDuty, WrongKindWhereTheJobBelongsIsSkipped) {
    // A worker record in the job's field: never decoded as a job, and the
    // fields after it are not trusted.
    VnHost host;
    Bytes stream;
    stream.header().objField(1, VnHost::kType, body(host)).objField(3, VnHost::kType, body(host));
    VnDuty d;
    // A label set beforehand makes a wrong decode visible, as it would be replaced. The unpack
    // call itself still returns 0, so the return code does not tell that a field was skipped.
    d.job().label(VnString("mine"));
    ASSERT_EQ(fromBytes(d, stream), 0);
    EXPECT_EQ(d.job().label().str(), "mine");
}

TEST(VnDuty, ASharedWorkerRecordIsCopiedBeforeItChanges) {
    VnDuty first;
    first.ownHost().name(VnString("render1"));
    // One subjob in the record makes the list length a witness later on: 1 for an untouched
    // record, 2 once a stream has been read on top of it.
    first.ownHost().subjobs().push(new VnSubjob());
    const rectest::ByteVec written = packBytes(first);

    // Copies and duties given the record share it, and write what it wrote.
    VnDuty second;
    second.shareHost(first);
    VnDuty copied(first);
    VnDuty assigned;
    assigned = first;
    for (VnDuty* d : {&second, &copied, &assigned}) {
        EXPECT_EQ(d->sharedHost(), first.sharedHost());
        EXPECT_EQ(packBytes(*d), written);
    }

    // Changing one's record leaves the others' alone, shared still.
    second.ownHost().name(VnString("render2"));
    EXPECT_NE(second.sharedHost(), first.sharedHost());
    EXPECT_EQ(copied.sharedHost(), first.sharedHost());
    EXPECT_EQ(first.ownHost().name().str(), "render1");
    EXPECT_EQ(copied.host().name().str(), "render1");
    EXPECT_EQ(second.host().subjobs().length(), 1);
    // Replaces the whole record of one duty, where the step above changed a single field; the
    // first duty must not notice either.
    copied.host(VnHost());
    EXPECT_EQ(first.ownHost().name().str(), "render1");
    EXPECT_EQ(copied.host().name().str(), "");
    EXPECT_EQ(packBytes(first), written);

    // Reading a record back into a duty that shares it gives that duty its
    // own: the others keep what they read.
    VnDuty reread(first);
    ASSERT_EQ(rectest::unpackBytes(reread, written), 0);
    EXPECT_NE(reread.sharedHost(), first.sharedHost());
    EXPECT_EQ(first.host().subjobs().length(), 1);
    // The separated record starts with the one subjob it shared, and decoding adds the one from
    // the stream to the list instead of replacing it: 1 + 1 = 2.
    EXPECT_EQ(reread.host().subjobs().length(), 2);

    // New duties start from the default record, whatever others did to
    // theirs.
    VnDuty fresh;
    VnDuty other;
    other.ownHost().name(VnString("changed"));
    // Made after another duty changed its record, while fresh was made before. Equal bytes show
    // that the change did not reach the record new duties start from.
    VnDuty later;
    EXPECT_EQ(later.host().name().str(), "");
    EXPECT_EQ(packBytes(fresh), packBytes(later));
}

}  // namespace
