/*
 * Checks how access, group access and preference records become packed bytes and XML and come back
 * unchanged. A filled sample is sent through each form into a fresh object, and one shared check
 * compares the results, so sample and check must be changed together. Other tests build the
 * expected bytes by hand, which fixes field ids, types and order. The last test asks the message
 * registry for these records by type code.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../model/ModelTestUtil.h"
#include "api/VnAccess.h"
#include "api/VnGroupAccess.h"
#include "api/VnPreference.h"
#include "core/VnMessage.h"

using model_test::Bytes;

namespace {

// The values here are repeated in expectSameAccess. The group record's valid member is left unset,
// so the check also covers its default of 1 surviving the trip.
VnAccess sampleAccess() {
    VnAccess a;
    a.name("anna");
    a.groups("lighting,comp");
    a.sudojobfilter("user=bob");
    a.sudouserfilter("bob");
    a.access(0x1f);
    a.valid(1);
    a.lastupdate(VnTime(12345));
    VnGroupAccess* g = new VnGroupAccess();
    g->name("lighting");
    g->user("anna");
    g->access(5);
    g->lastupdate(VnTime(99));
    a.groupaccess().push(g);
    return a;
}

// The fatal length check guards get(0) against an empty list. It leaves only this helper, so the
// calling test still runs its remaining checks.
void expectSameAccess(const VnAccess& r) {
    EXPECT_EQ(r.name().str(), "anna");
    EXPECT_EQ(r.groups().str(), "lighting,comp");
    EXPECT_EQ(r.sudojobfilter().str(), "user=bob");
    EXPECT_EQ(r.sudouserfilter().str(), "bob");
    EXPECT_EQ(r.access(), 0x1f);
    EXPECT_EQ(r.valid(), 1);
    EXPECT_EQ(r.lastupdate().value(), 12345);
    ASSERT_EQ(r.groupaccess().length(), 1);
    const VnGroupAccess* g = r.groupaccess().get(0);
    EXPECT_EQ(g->name().str(), "lighting");
    EXPECT_EQ(g->user().str(), "anna");
    EXPECT_EQ(g->access(), 5);
    EXPECT_EQ(g->valid(), 1);
    EXPECT_EQ(g->lastupdate().value(), 99);
}

}  // namespace

TEST(VnAccess, RoundTripsInBothFormsAndNeverCarriesThePassword) {
    VnAccess a = sampleAccess();
    // Set apart from the sample, as a text that occurs in no other member, so that finding it in
    // the output could only mean the password was written.
    a.password("s3cret");

    const std::string bytes = model_test::packed(a);
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    VnAccess b;
    ASSERT_TRUE(model_test::unpacks(b, bytes));
    expectSameAccess(b);
    EXPECT_EQ(b.password().length(), 0);

    // packXML runs first so that packContents has the XML form to search.
    a.packXML();
    EXPECT_EQ(std::string(a.packContents()).find("s3cret"), std::string::npos);
    VnAccess x;
    ASSERT_TRUE(model_test::xmlRoundTrip(a, x));
    expectSameAccess(x);

    VnAccess c;
    // Assignment drops the password as well, so a copy made this way can't be used where the
    // password is still needed.
    c = a;
    expectSameAccess(c);
    EXPECT_EQ(c.password().length(), 0);
    EXPECT_EQ(model_test::xmlElementOrder(a),
              "groups,sudo_job_filter,sudo_user_filter,name,access,group_access,lastupdate,valid");
}

// Two fields share id 8 and are told apart by their wire type: the text goes to the job filter,
// the integer to valid. A reader matching on the id alone would mix them up.
TEST(VnAccess, FieldEightIsTheFilterAsTextAndValidAsInteger) {
    Bytes empty;
    empty.i32(1, 0);
    Bytes time;
    time.i32(1, 0);
    Bytes in;
    // The name, id 1, follows the id 8 fields here although its id is lower, so reading must not
    // depend on ascending ids.
    in.header().s(8, "job filter").i32(8, 0).s(1, "bob");
    VnAccess a;
    ASSERT_TRUE(model_test::unpacks(a, in.str()));
    EXPECT_EQ(a.sudojobfilter().str(), "job filter");
    EXPECT_EQ(a.valid(), 0);
    EXPECT_EQ(a.name().str(), "bob");

    // A new record writes the fields in the table's order, the two id-8 fields apart.
    VnAccess fresh;
    fresh.valid(3);
    const std::string bytes = model_test::packed(fresh);
    Bytes expected;
    expected.header().s(5, "").s(8, "").s(6, "").s(1, "").i32(2, 0);
    // Only the start and the end of the record are compared. The group list and the update time
    // lie between them and are not fixed by this test.
    const std::string prefix = expected.str();
    ASSERT_GE(bytes.size(), prefix.size());
    EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
    Bytes tail;
    tail.i32(8, 3);
    // The integer with id 8 closes the record, while the text with the same id is the second
    // field. The value 3 makes it easy to recognise.
    EXPECT_EQ(bytes.substr(bytes.size() - tail.str().size()), tail.str());
}

TEST(VnGroupAccess, FullNameJoinsAndSplitsAccessAndGroup) {
    VnGroupAccess g;
    g.access(5);
    g.name("lighting");
    EXPECT_EQ(g.fullname().str(), "5:lighting");

    // The text splits at the first colon, so "3:a:b" gives access 3 and name "a:b". Without a
    // colon the whole text is the access, and an empty number counts as 0.
    struct Case {
        const char* text;
        int access;
        const char* name;
    } cases[] = {
        {"7:comp", 7, "comp"}, {"42", 42, ""}, {"3:a:b", 3, "a:b"}, {":x", 0, "x"}, {"", 0, ""},
    };
    for (const Case& c : cases) {
        VnGroupAccess h;
        // Starting with a name shows that "42" and the empty text clear it; otherwise "old" would
        // remain.
        h.name("old");
        h.fullname(c.text);
        EXPECT_EQ(h.access(), c.access) << c.text;
        EXPECT_EQ(h.name().str(), c.name) << c.text;
    }
}

TEST(VnGroupAccess, DefaultsAndWireOrder) {
    VnGroupAccess g;
    EXPECT_EQ(g.valid(), 1);
    EXPECT_EQ(g.access(), 0);
    EXPECT_EQ(model_test::xmlElementOrder(g), "user,name,access,valid,lastupdate");
    Bytes time;
    time.i32(1, 0);
    Bytes expected;
    // The ids follow the element order above: user is 5, name 1, access 2 and valid 3, the last
    // already 1 in a new record. The update time that follows is not compared.
    expected.header().s(5, "").s(1, "").i32(2, 0).i32(3, 1);
    const std::string bytes = model_test::packed(g);
    EXPECT_EQ(bytes.substr(0, expected.str().size()), expected.str());
}

TEST(VnPreference, RoundTripsEveryMember) {
    VnPreference p;
    p.preftype("layout");
    p.entity_path("/ui/main");
    p.entity_value("{\"a\":1}");
    p.tier("studio");
    p.preset("default");
    p.user("anna");
    p.mandate(1);

    Bytes expected;
    expected.header()
        .s(1, "layout")
        .s(2, "/ui/main")
        .s(3, "{\"a\":1}")
        .s(4, "studio")
        .s(5, "default")
        .s(6, "anna")
        .tag(7, VnPack::kUChar);
    // The tag call writes only the field's id and type, so the value, a single byte of 1, is added
    // by hand.
    std::string want = expected.str() + std::string(1, '\x01');
    EXPECT_EQ(model_test::packed(p), want);

    VnPreference b;
    // Reads the handmade bytes and not the packed output, so reading is checked independently of
    // writing.
    ASSERT_TRUE(model_test::unpacks(b, want));
    VnPreference x;
    ASSERT_TRUE(model_test::xmlRoundTrip(p, x));
    for (const VnPreference* r : {&b, &x}) {
        EXPECT_EQ(r->preftype().str(), "layout");
        EXPECT_EQ(r->entity_path().str(), "/ui/main");
        EXPECT_EQ(r->entity_value().str(), "{\"a\":1}");
        EXPECT_EQ(r->tier().str(), "studio");
        EXPECT_EQ(r->preset().str(), "default");
        EXPECT_EQ(r->user().str(), "anna");
        EXPECT_EQ(r->mandate(), 1);
    }
}

TEST(VnAccess, RegistryCreatesAccessRecordsAndPreferences) {
    for (int code : {95, 96, 204}) {
        // The caller owns the object that mapobj creates, hence the unique_ptr. The null check
        // must be fatal because the next line uses the pointer.
        std::unique_ptr<VnPack> p(VnMessage::mapobj(code));
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->type(), code);
    }
}
