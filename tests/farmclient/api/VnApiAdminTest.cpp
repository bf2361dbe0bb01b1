/*
 * Runs the client's administration calls against the simulated farm and checks their result, the
 * error left in vnerror, what is printed to standard error and what the farm's book recorded.
 * Calls start out as an ordinary user and are refused until beAdmin is called. Where a special
 * reply is needed, a test replaces the farm's handler for one message code, and that handler stays
 * for the calls that follow. Tests of a missing supervisor call farmGone as their last step, since
 * nothing can be answered after it.
 */
#include <gtest/gtest.h>

#include "SupervisorFarmFixture.h"
#include "api/VnApiAdmin.h"
#include "core/VnOldError.h"

namespace {

// Leaves the reply as it was prepared. A permission call takes that as success, while an order,
// which needs a result object, reports blank data.
void acknowledge(FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {}
void errorText(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("supervisor busy")));
}
// A reply with an ordinary tag and no error. The permission calls still count it as a failure.
void normalTag(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(1000);
}
// Answers with an object of the wrong type, to show that the client checks the type before using
// it as a result.
void foreign(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnStringList());
}

}  // namespace

class VnApiAdminTest : public SupervisorFarmTest {
protected:
    // Returns a copy made under the lock, so the checks can read it after the lock is released.
    std::vector<std::string> adminLog() {
        auto lock = sim().lock();
        return book().adminLog;
    }
};

TEST_F(VnApiAdminTest, CommandWordsReachTheSupervisorOfAnAdministrator) {
    EXPECT_FALSE(vnresync()) << "refused for a non-administrator";
    EXPECT_EQ(vnerror().integervalue(), 2054);
    EXPECT_EQ(vnerror().value().str(), "access denied");
    // The refusal must come before the command is carried out, so the log stays empty.
    EXPECT_TRUE(adminLog().empty());

    beAdmin();
    EXPECT_TRUE(vnresync());
    EXPECT_TRUE(vncapturehosts());
    EXPECT_TRUE(vnconfigworkers());
    EXPECT_TRUE(vnreset());
    EXPECT_TRUE(vnbackup());
    // Compares the whole log, which fixes both the order and the word each call sends;
    // vncapturehosts, for example, arrives as "refresh_workers".
    EXPECT_EQ(adminLog(),
              (std::vector<std::string>{"resync_supervisor", "refresh_workers", "config_workers",
                                        "reset_supervisor", "backup_supervisor"}));

    // An unknown word prints nothing, so a caller learns the reason only from vnerror.
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vnadmincommand(VnString("format_disks"))); }), "");
    EXPECT_EQ(vnerror().integervalue(), 100000);
    EXPECT_EQ(vnerror().value().str(), "unknown admin command");

    farmGone();
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vnresync()); }), "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiAdminTest, ModesTurnNamesIntoBitsAndFailOnUnknownNames) {
    beAdmin();
    // Names are joined by commas and their bits added: reject_submit is 1 and stop_activity is 2,
    // giving 3.
    ASSERT_TRUE(vnsupervisorsetmode(VnString("reject_submit,stop_activity")));
    EXPECT_EQ(adminLog().back(), "set 3");
    // A number is accepted in place of names and used as the bits themselves.
    ASSERT_TRUE(vnsupervisorsetmode(VnString("7")));
    EXPECT_EQ(adminLog().back(), "set 7");
    ASSERT_TRUE(vnsupervisorunsetmode(VnString("stop_activity")));
    EXPECT_EQ(adminLog().back(), "unset 2");
    {
        auto lock = sim().lock();
        // Unsetting removes only the named bit: 7 without 2 leaves 5. The farm's configuration
        // must follow the mode, so both are checked under one lock.
        EXPECT_EQ(book().mode, 5);
        EXPECT_EQ(book().supervisorConfig.option("supervisor_mode_flags").str(), "5");
    }

    // Counts the mode messages served so far; an unchanged count afterwards shows that the names
    // were turned down on the client's side.
    const int served = sim().served(1022);
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vnsupervisorsetmode(VnString("sleep_mode"))); }), "");
    EXPECT_FALSE(vnsupervisorunsetmode(VnString("")));
    EXPECT_EQ(sim().served(1022), served) << "nothing is sent for an unknown mode";

    // An error reply is a failure (not the success an older form reported).
    sim().handle(1022, errorText);
    EXPECT_FALSE(vnsupervisorsetmode(VnString("reject_submit")));
    EXPECT_EQ(vnerror().value().str(), "supervisor busy");
}

TEST_F(VnApiAdminTest, ModesAreRefusedForOthersAndReportAMissingSupervisor) {
    EXPECT_FALSE(vnsupervisorsetmode(VnString("reject_submit")));
    EXPECT_EQ(vnerror().integervalue(), 2054);
    farmGone();
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vnsupervisorsetmode(VnString("1"))); }),
              "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiAdminTest, PermissionsNeedUsersAndAnAcknowledgement) {
    VnStringList none;
    // An empty user list has to fail before any message is sent, which the unchanged count proves.
    const int served = sim().served(1000);
    EXPECT_FALSE(vnadminuserperm(VnString("set"), 0x8, none));
    EXPECT_FALSE(vnadmingroupperm(VnString("set"), 0x8, VnString("comp"), none));
    EXPECT_EQ(sim().served(1000), served) << "no conversation without users";

    VnStringList users;
    users.push(new VnString("bob"));
    EXPECT_FALSE(vnuserpermissions(VnString("set"), 0x8, users))
        << "refused for a non-administrator";

    beAdmin();
    ASSERT_TRUE(vnuserpermissions(VnString("set"), 0x80000, users));
    ASSERT_TRUE(vngrouppermissions(VnString("replace"), 0x9, VnString("comp"), users));
    {
        auto lock = sim().lock();
        // Only the bit in question is tested for "set", as bob may hold others. "replace" leaves
        // exactly the given bits, so there the whole value is compared.
        EXPECT_NE(book().users["bob"].access & 0x80000, 0);
        EXPECT_EQ((book().groupAccess[std::make_pair(std::string("comp"), std::string("bob"))]),
                  0x9);
    }
    EXPECT_EQ(users.length(), 1) << "the caller's list is copied into the order";

    sim().handle(1000, normalTag);
    EXPECT_FALSE(vnadminuserperm(VnString("set"), 1, users))
        << "only an acknowledgement is success";
    sim().handle(1000, acknowledge);
    EXPECT_TRUE(vnadminuserperm(VnString("set"), 1, users));

    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnadminuserperm(VnString("set"), 1, users)); }), "")
        << "the permission functions fail silently";
}

TEST_F(VnApiAdminTest, OrdersHandBackTheResultPart) {
    VnAdminOrder order;
    order.action(9);  // refresh workers
    order.workers().push(new VnString("render02"));
    VnAdminResult result;
    // Filled beforehand so that the later check can tell a replaced list from one that was merely
    // added to.
    result.jobids().push(new VnJobId());
    EXPECT_FALSE(vnadmincommand(order, result));
    EXPECT_EQ(vnerror().integervalue(), 2054);

    beAdmin();
    ASSERT_TRUE(vnadmincommand(order, result));
    ASSERT_EQ(result.hostnames().length(), 1);
    EXPECT_EQ(result.hostnames().get(0)->host().str(), "render02");
    EXPECT_EQ(result.jobids().length(), 0) << "the caller's lists are replaced";
    EXPECT_EQ(order.workers().length(), 1) << "the order is lent, not taken";

    // No such action exists, so the farm answers with an error, and its text must reach vnerror.
    order.action(77);
    EXPECT_FALSE(vnadmincommand(order, result));
    EXPECT_EQ(vnerror().value().str(), "unknown admin action");

    // From here the replaced handler answers the order, so the unknown action 77 no longer matters
    // and only the kind of reply is tested.
    sim().handle(1040, foreign);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnadmincommand(order, result)); }),
              "ERROR: result object returned invalid. - 55\n");
    sim().handle(1040, acknowledge);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnadmincommand(order, result)); }),
              "ERROR: data returned blank\n");
    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnadmincommand(order, result)); }),
              "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiAdminTest, LocalUpdatePoursValuesIntoTheClientsFile) {
    VnConfig config;
    config.option("client_timeout", "7000");
    config.option("client_priority", "60");
    // The result is 1 although two options are given, so it is not a count of the values written.
    EXPECT_EQ(vnlocalupdateconfig(config), 1);
    const std::string text = fileText(confPath());
    EXPECT_NE(text.find("client_timeout = 7000"), std::string::npos) << text;
    EXPECT_NE(text.find("client_priority"), std::string::npos) << text;
    // The port was already in the file and is not among the new values. It must survive, because
    // the update changes the file and does not start it afresh.
    EXPECT_NE(text.find("supervisor_port = " + std::to_string(supervisorPort())), std::string::npos)
        << text;
    // Both calls succeed although this test never calls beAdmin.
    EXPECT_TRUE(vnsupervisorlock());
    EXPECT_TRUE(vnsupervisorunlock());
}
