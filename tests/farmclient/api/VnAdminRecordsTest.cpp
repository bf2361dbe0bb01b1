/*
 * Checks the wire and XML forms of administrator orders, their results and operations. Records are
 * filled, packed, read into fresh objects and compared, and an order and an operation are also
 * copied. The order needs the closest look because its own fields reuse ids of the fields written
 * before them, so only type and position keep them apart. The registry must also create each
 * record from its type code.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../model/ModelTestUtil.h"
#include "api/VnAdminOrder.h"
#include "api/VnAdminResult.h"
#include "api/VnOperation.h"
#include "core/VnMessage.h"

using model_test::Bytes;

// Ids 2 and 3 each occur twice with different types. Id 2 is the lock as text and the value as
// integer; id 3 is the action as integer and the user name as text.
TEST(VnAdminOrder, NewOrderWritesTheBaseFieldsThenItsOwnWithSharedIds) {
    VnAdminOrder o;
    const std::string bytes = model_test::packed(o);
    Bytes emptyList;
    // An empty list is not left out: it travels as a nested object holding a zero integer.
    emptyList.i32(1, 0);
    Bytes expected;
    expected.header()
        .obj(1, 21, emptyList)
        .s(2, "")
        .i32(3, 0)  // the order's lock text and action
        .i32(2, 0)
        .s(3, "");  // then value and user name under the same ids
    const std::string prefix = expected.str();
    ASSERT_GE(bytes.size(), prefix.size());
    EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
}

TEST(VnAdminOrder, RoundTripKeepsLockAndValueAndActionAndUserApart) {
    VnAdminOrder o;
    // Lock and user name, and action and value, get different contents, so a mix-up between fields
    // sharing an id would show in the checks.
    o.lock("locked by anna");
    o.action(4);
    o.value(0x40);
    o.username("anna");
    o.userdomain("studio");
    o.userlist().push(new VnString("bob"));
    o.method("set");
    o.group("comp");
    o.password("0a0b");
    o.workers().push(new VnString("render01"));
    VnConfig* c = new VnConfig();
    c->option("worker_cpus", "8");
    // Settings are stored under a host name, and the same name must be used to get them back.
    o.config().set(c, VnString("render01"));

    VnAdminOrder b;
    ASSERT_TRUE(model_test::unpacks(b, model_test::packed(o)));
    VnAdminOrder x;
    ASSERT_TRUE(model_test::xmlRoundTrip(o, x));
    VnAdminOrder copy(o);
    // The same checks run on the packed, the XML and the copied order, so a member missed by one
    // of the three routes fails here.
    for (const VnAdminOrder* r : {&b, &x, &copy}) {
        EXPECT_EQ(r->lock().str(), "locked by anna");
        EXPECT_EQ(r->action(), 4);
        EXPECT_EQ(r->value(), 0x40);
        EXPECT_EQ(r->username().str(), "anna");
        EXPECT_EQ(r->userdomain().str(), "studio");
        ASSERT_EQ(r->userlist().length(), 1);
        EXPECT_EQ(r->userlist().get(0)->str(), "bob");
        EXPECT_EQ(r->method().str(), "set");
        EXPECT_EQ(r->group().str(), "comp");
        EXPECT_EQ(r->password().str(), "0a0b");
        ASSERT_EQ(r->workers().length(), 1);
        // Fatal, since the next line calls through the pointer that get returns.
        ASSERT_NE(r->config().get(VnString("render01")), nullptr);
        EXPECT_EQ(r->config().get(VnString("render01"))->option("worker_cpus").str(), "8");
    }
    EXPECT_EQ(model_test::xmlElementOrder(o),
              "filter_list,lock,action,value,user_name,user_domain,user_list,method,group,config,"
              "password,"
              "workers");

    VnStringList names;
    names.push(new VnString("a"));
    names.push(new VnString("b"));
    // Setting the list replaces the old one: the order held "render01", and appending two names
    // would have given 3 and not 2.
    o.workers(names);
    EXPECT_EQ(o.workers().length(), 2);
    EXPECT_NE(o.workers().get(0), names.get(0)) << "copies, not the caller's texts";
}

TEST(VnAdminResult, UserListTravelsAfterTheResultFields) {
    VnAdminResult r;
    r.userlist().push(new VnString("anna"));
    r.hostnames().push(new VnHostname(VnString("render01")));
    VnAdminResult b;
    ASSERT_TRUE(model_test::unpacks(b, model_test::packed(r)));
    ASSERT_EQ(b.userlist().length(), 1);
    EXPECT_EQ(b.userlist().get(0)->str(), "anna");
    ASSERT_EQ(b.hostnames().length(), 1);
    VnAdminResult x;
    ASSERT_TRUE(model_test::xmlRoundTrip(r, x));
    ASSERT_EQ(x.userlist().length(), 1);
    const std::string order = model_test::xmlElementOrder(r);
    // Takes the text after the last comma, which is the name of the last element written.
    EXPECT_EQ(order.substr(order.rfind(',') + 1), "user_list");
}

TEST(VnOperation, DefaultsWriteOrderAndRoundTrip) {
    VnOperation op;
    EXPECT_EQ(op.restrictions(), 1);
    EXPECT_EQ(op.limit(), 0);
    EXPECT_EQ(model_test::xmlElementOrder(op),
              "filter_list,job_id_list,variable_id_list,restrictions,limit");
    op.limit(25);
    // Both members are moved away from their defaults, restrictions from 1 to 0 and limit from 0
    // to 25, so an unread field can't pass by chance.
    op.restrictions(0);
    op.jobids().push(new VnJobId());
    VnOperation b;
    ASSERT_TRUE(model_test::unpacks(b, model_test::packed(op)));
    EXPECT_EQ(b.limit(), 25);
    EXPECT_EQ(b.restrictions(), 0);
    EXPECT_EQ(b.jobids().length(), 1);
    // The copy constructor must carry the job id list too.
    VnOperation c(op);
    EXPECT_EQ(c.jobids().length(), 1);
}

TEST(VnAdminRecords, RegistryCreatesOrdersResultsAndOperations) {
    for (int code : {132, 189, 190}) {
        // Each object is owned by the test, and its own type() must agree with the code it was
        // asked for by.
        std::unique_ptr<VnPack> p(VnMessage::mapobj(code));
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->type(), code);
    }
}
