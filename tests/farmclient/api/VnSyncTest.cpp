/*
 * Checks that a password record and a farm snapshot that nests such records keep their contents
 * through the binary form, the XML form and copying. Each round trip fills fresh objects, and one
 * loop then applies the same expectations to all of them. New, untouched records are compared with
 * bytes assembled by hand, which pins field numbers and write order as well as values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../model/ModelTestUtil.h"
#include "api/VnPassword.h"
#include "api/VnSync.h"
#include "core/VnMessage.h"

using model_test::Bytes;

TEST(VnPassword, RoundTripsAllSixMembers) {
    VnPassword p;
    p.user("anna");
    p.domain("studio");
    p.password("0a1b2c");
    p.verified(1);
    p.valid(1);
    p.lastupdate(VnTime(777));

    VnPassword b;
    ASSERT_TRUE(model_test::unpacks(b, model_test::packed(p)));
    VnPassword x;
    ASSERT_TRUE(model_test::xmlRoundTrip(p, x));
    VnPassword c;
    // Assignment is tested here, while the snapshot test further down uses the copy constructor.
    c = p;
    for (const VnPassword* r : {&b, &x, &c}) {
        EXPECT_EQ(r->user().str(), "anna");
        EXPECT_EQ(r->domain().str(), "studio");
        EXPECT_EQ(r->password().str(), "0a1b2c");
        EXPECT_EQ(r->verified(), 1);
        EXPECT_EQ(r->valid(), 1);
        EXPECT_EQ(r->lastupdate().value(), 777);
    }
    EXPECT_EQ(model_test::xmlElementOrder(p), "user,domain,password,verified,valid,lastupdate");
}

TEST(VnPassword, NewRecordEncodesZeroes) {
    VnPassword p;
    Bytes time;
    // Zero and empty members are written, not skipped, and the time is a nested object with its
    // own field 1. Leaving out defaults would change the stream of every new record.
    time.intField(1, 0);
    Bytes expected;
    expected.header()
        .strField(1, "")
        .strField(2, "")
        .strField(3, "")
        .intField(4, 0)
        .intField(5, 0)
        .objField(6, 33, time);
    EXPECT_EQ(model_test::packed(p), expected.bytes());
}

TEST(VnSync, NewSnapshotEncodesZeroCountersInWriteOrder) {
    VnSync s;
    EXPECT_EQ(model_test::xmlElementOrder(s),
              "jobs,hosts,last_update,jobids,server_id,max_jobid,content,hostconfigs,access,"
              "group_access,passwords,mode");
    const std::string bytes = model_test::packed(s);
    // The scalars of a new snapshot, after the nested objects.
    Bytes zeros;
    // The three fields must lie next to each other in this order, but the search leaves their
    // offset open, so the size of the nested objects before them does not matter.
    zeros.intField(12, 0).intField(14, 0).intField(15, 0);
    EXPECT_NE(bytes.find(zeros.bytes()), std::string::npos);
    Bytes mode;
    mode.intField(21, 0);
    // Comparing the tail of the stream proves that mode is written last, which a plain search
    // could not show.
    EXPECT_EQ(bytes.substr(bytes.size() - mode.bytes().size()), mode.bytes());
}

TEST(VnSync, RoundTripsAndDeepCopies) {
    VnSync s;
    // The scalars get distinct non-zero values, so two swapped fields or one that was dropped
    // would show up after the round trip.
    s.serverid(3);
    s.maxjobid(1200);
    s.content(0x7);
    s.mode(2);
    s.lastupdate(VnTime(5000));
    VnAccess* a = new VnAccess();
    a->name("anna");
    s.access().push(a);
    VnPassword* p = new VnPassword();
    p->user("anna");
    p->password("cipher");
    s.passwords().push(p);
    VnGroupAccess* g = new VnGroupAccess();
    g->name("comp");
    s.groupaccess().push(g);
    VnConfig* c = new VnConfig();
    c->name("w01");
    c->option("worker_flags", "1");
    s.hostconfigs().push(c);

    VnSync b;
    ASSERT_TRUE(model_test::unpacks(b, model_test::packed(s)));
    VnSync x;
    ASSERT_TRUE(model_test::xmlRoundTrip(s, x));
    VnSync copy(s);
    for (VnSync* r : {&b, &x, &copy}) {
        EXPECT_EQ(r->serverid(), 3);
        EXPECT_EQ(r->maxjobid(), 1200);
        EXPECT_EQ(r->content(), 7);
        EXPECT_EQ(r->mode(), 2);
        EXPECT_EQ(r->lastupdate().value(), 5000);
        ASSERT_EQ(r->access().length(), 1);
        EXPECT_EQ(r->access().get(0)->name().str(), "anna");
        ASSERT_EQ(r->passwords().length(), 1);
        EXPECT_EQ(r->passwords().get(0)->password().str(), "cipher");
        ASSERT_EQ(r->groupaccess().length(), 1);
        EXPECT_EQ(r->groupaccess().get(0)->name().str(), "comp");
        ASSERT_EQ(r->hostconfigs().length(), 1);
        EXPECT_EQ(r->hostconfigs().get(0)->option("worker_flags").str(), "1");
    }
    // Equal values alone would also pass if both lists pointed at one record; different addresses
    // prove that the copy made its own.
    EXPECT_NE(copy.access().get(0), s.access().get(0));
}

TEST(VnSync, JobIdsTravelInXmlAsAJobIdHash) {
    VnSync s;
    // set() takes the value first and the key second. The key is the job id as text, and the
    // lookups below use that same text.
    s.jobids().set(new VnJobId(12, 0), VnString("12"));
    s.packXML();
    const std::string xml = s.packContents();
    // In XML the hash is labelled with its type name, and the quoted number must not appear in its
    // place.
    EXPECT_NE(xml.find("<object type = 'job_id_hash'>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("'174'"), std::string::npos) << xml;
    VnSync back;
    ASSERT_TRUE(model_test::xmlRoundTrip(s, back));
    ASSERT_NE(back.jobids().get(VnString("12")), nullptr);
    EXPECT_EQ(back.jobids().get(VnString("12"))->id(), 12);
}

TEST(VnSync, RegistryCreatesSnapshots) {
    std::unique_ptr<VnPack> p(VnMessage::mapobj(171));
    ASSERT_NE(dynamic_cast<VnSync*>(p.get()), nullptr);
}
