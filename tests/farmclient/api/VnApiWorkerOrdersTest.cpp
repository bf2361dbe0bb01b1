/*
 * Checks the orders and updates that administrators send to the farm's workers: shutdown, reboot,
 * lock, queue, removal of records, and changes to resources, properties and variables. A test
 * starts without administrator rights and calls beAdmin() before an order can succeed; the refusal
 * checks run before that call. Effects are read from the simulator's host records and its book of
 * received messages, under sim().lock(). Failures are told apart by the error code, the captured
 * stderr, or its silence. Handlers put on a message tag stay in place for the rest of the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFarmFixture.h"
#include "api/VnApiWorkerOrders.h"
#include "api/VnFilter.h"
#include "core/VnMacAddress.h"
#include "core/VnOldError.h"
#include "model/VnHost.h"
#include "model/VnJobIdList.h"
#include "model/VnPropertyList.h"
#include "model/VnState.h"

namespace {

// Serves several tags. Whichever call receives it must keep this text as error 100000.
void workerOrdersReplyError(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("worker table locked")));
}
// A list of the wrong class for the calls it answers; they name it by its code, 18.
void replyJobIds(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    auto* ids = new VnJobIdList();
    ids->push(new VnJobId(4));
    reply.content(ids);
}
// A plain list of host names. With the protocol version left alone, a queue order expects a result
// object and refuses this list as class 64.
void replyTwoNames(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    auto* l = new VnHostnameList();
    l->push(new VnHostname(VnString("render01")));
    l->push(new VnHostname(VnString("render02")));
    reply.content(l);
}

class VnApiWorkerOrdersTest : public CommandFarmTest {
protected:
    // Null when the farm has no such worker, which the deletion test relies on. The pointer leads
    // into live simulator state, so hold the lock while using it.
    VnHost* host(const char* name) { return sim().state().findHost(VnString(name)); }
};

TEST_F(VnApiWorkerOrdersTest, ShutdownRebootLockAndQueueReachTheSelectedWorkers) {
    beAdmin();
    // The four order functions share one signature, so one table drives them. Each row picks a
    // different worker, so the effects can be checked side by side afterwards.
    const struct {
        bool (*fn)(VnOrder&, VnHostnameList&);
        int tag;
        const char* worker;
    } cases[] = {{vnworkershutdown, 1031, "render02"},
                 {vnworkerreboot, 1030, "render03"},
                 {vnworkerlock, 1026, "render01"},
                 {vnworkerqueue, 1019, "render04"}};
    for (const auto& c : cases) {
        VnOrder o = orderByName({c.worker});
        // Every order carries the lock text, which shows that it travels under each tag; its
        // effect is checked on render01.
        o.lock(VnString("1+1"));
        VnHostnameList reached;
        // An entry that must survive, since the workers reached are appended to what the list
        // held.
        reached.push(new VnHostname(VnString("kept")));
        ASSERT_TRUE(c.fn(o, reached)) << c.tag;
        EXPECT_EQ(namesOf(reached), (std::vector<std::string>{"kept", c.worker})) << c.tag;
        // Released at the end of each round, before the next order goes out.
        auto lock = sim().lock();
        const VnOrder* sent = book().last<VnOrder>(c.tag);
        ASSERT_NE(sent, nullptr) << c.tag;
        EXPECT_EQ(sent->lock().str(), "1+1");
        EXPECT_EQ(sent->filters().length(), 1);
    }
    auto lock = sim().lock();
    EXPECT_EQ(host("render02")->state().integervalue(), VnState::kDown);
    EXPECT_EQ(host("render03")->state().integervalue(), VnState::kRegistering);
    EXPECT_EQ(host("render01")->locks().str(), "1+1");
    EXPECT_EQ(host("render04")->requeue(), 1);
}

TEST_F(VnApiWorkerOrdersTest, LockOfOneWorkerPicksTheFilterByTheWorkersText) {
    beAdmin();
    // The call gets only a text and must tell a name, a MAC address and an IP address apart. The
    // last row works out as 192 * 16777216 + 168 * 65536 + 256 + 10 = 3232235786, which is too
    // large for a signed 32-bit number; taking off 4294967296 gives -1062731510.
    const struct {
        const char* worker;
        const char* filter;
        const char* value;
    } cases[] = {
        {"render03", "name", "render03"},
        {"02:00:00:00:00:03", "macaddress", "02:00:00:00:00:03"},
        // 192.168.1.10 read as a signed 32-bit number.
        {"192.168.1.10", "address", "-1062731510"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(vnworkerlock(VnString("0+1"), VnString(c.worker))) << c.worker;
        auto lock = sim().lock();
        const VnOrder* sent = book().last<VnOrder>(1026);
        ASSERT_NE(sent, nullptr);
        // The action keeps the default of an order; here the message tag 1026 is what marks it as
        // a lock.
        EXPECT_EQ(sent->action(), 0);
        EXPECT_EQ(sent->lock().str(), "0+1");
        ASSERT_EQ(sent->filters().length(), 1);
        EXPECT_EQ(sent->filters().get(0)->name().str(), c.filter) << c.worker;
        ASSERT_EQ(sent->filters().get(0)->fields().length(), 1);
        EXPECT_EQ(sent->filters().get(0)->fields().get(0)->value().str(), c.value) << c.worker;
    }
    auto lock = sim().lock();
    EXPECT_EQ(host("render03")->locks().str(), "0+1");
}

// The lock text of the partial-lock menu: processors 0 to k-1 locked, the
// rest of the n named unlocked.
std::string lockOf(int k, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += (i ? "," : "") + std::string("host.processor_") + std::to_string(i) +
                (i < k ? "=1" : "=0");
    }
    return text;
}

TEST_F(VnApiWorkerOrdersTest, ALockTakesTheLockedSlotsFromWhatTheWorkerOffers) {
    beAdmin();
    {
        auto lock = sim().lock();
        host("render01")
            ->resources(VnString("host.processors=1/8,host.cores=1/16,host.memory=512/16000"));
    }
    // One after the other on the same worker: each lock text replaces the
    // last. The slots offered lose the locked processors; the machine keeps
    // its sixteen cores, the locked ones taken (one was taken before).
    const struct {
        std::string lock;
        const char* resources;
    } cases[] = {
        {lockOf(4, 16), "host.processors=1/4,host.cores=5/16,host.memory=512/16000"},
        {lockOf(16, 16), "host.processors=1/0,host.cores=16/16,host.memory=512/16000"},
        {lockOf(0, 16), "host.processors=1/8,host.cores=1/16,host.memory=512/16000"},
        {lockOf(2, 2) + ",host.processor_5=1,host.processor_40=1",
         "host.processors=1/5,host.cores=4/16,host.memory=512/16000"},
        // No processor of the worker in it: nothing locked.
        {"1+1,host.processor_x=1,host.processor_3=yes",
         "host.processors=1/8,host.cores=1/16,host.memory=512/16000"},
    };
    // The order of the rows matters: the fully unlocked one follows the fully locked one and must
    // bring back the starting figures, so a lock cannot be worked out from the result of the last.
    for (const auto& c : cases) {
        ASSERT_TRUE(vnworkerlock(VnString(c.lock.c_str()), VnString("render01"))) << c.lock;
        auto lock = sim().lock();
        EXPECT_EQ(host("render01")->locks().str(), c.lock);
        EXPECT_EQ(host("render01")->resources().str(), c.resources) << c.lock;
    }

    // A worker whose every slot is locked is given no new work.
    ASSERT_TRUE(vnworkerlock(VnString(lockOf(16, 16).c_str()), VnString("render01")));
    auto lock = sim().lock();
    const int before = host("render01")->subjobs().length();
    for (int i = 0; i < 30; ++i) {
        sim().tick(5);
    }
    // Subjobs may finish during the ticks, so the count may fall but must not rise.
    EXPECT_LE(host("render01")->subjobs().length(), before);
}

TEST_F(VnApiWorkerOrdersTest, OldPeersAnswerWithHostNameListsExceptForQueueOrders) {
    beAdmin();
    // At this version a list of host names is the proper answer to a shutdown, and its names are
    // taken over in order.
    sim().protocolVersion(529);
    VnOrder o = orderByName({"render01", "render02"});
    VnHostnameList reached;
    ASSERT_TRUE(vnworkershutdown(o, reached));
    EXPECT_EQ(namesOf(reached), (std::vector<std::string>{"render01", "render02"}));
    VnHostnameList queued;
    ASSERT_TRUE(vnworkerqueue(o, queued));
    EXPECT_EQ(queued.length(), 2);

    // An old peer's list of another class is refused.
    sim().handle(1030, replyJobIds);
    VnHostnameList none;
    const std::string err = stderrOf([&] { EXPECT_FALSE(vnworkerreboot(o, none)); });
    // The message speaks of a list object, where OrderFailures sees "result object" for the same
    // reply: the old and the new protocol expect different classes.
    EXPECT_EQ(err, "ERROR: list object returned invalid. - 18\n");
}

TEST_F(VnApiWorkerOrdersTest, OrderFailures) {
    VnOrder o = orderByName({"render01"});
    VnHostnameList hosts;
    // Not an administrator: refused, nothing changed.
    EXPECT_FALSE(vnworkershutdown(o, hosts));
    EXPECT_EQ(vnerror().integervalue(), 2054);
    {
        auto lock = sim().lock();
        EXPECT_NE(host("render01")->state().integervalue(), VnState::kDown);
    }
    beAdmin();
    // The first two rows are replies of the wrong class, reported on stderr with the code of what
    // arrived. The other three are error replies, which print nothing and leave their text in
    // vnerror().
    const struct {
        int tag;
        bool (*fn)(VnOrder&, VnHostnameList&);
        FarmSimHandlerFn handler;
        const char* stderrText;
    } cases[] = {
        {1031, vnworkershutdown, replyJobIds, "ERROR: result object returned invalid. - 18\n"},
        {1019, vnworkerqueue, replyTwoNames, "ERROR: result object returned invalid. - 64\n"},
        {1019, vnworkerqueue, workerOrdersReplyError, ""},
        {1026, vnworkerlock, workerOrdersReplyError, ""},
        {1030, vnworkerreboot, workerOrdersReplyError, ""},
    };
    for (const auto& c : cases) {
        sim().handle(c.tag, c.handler);
        bool ok = true;
        const std::string err = stderrOf([&] { ok = c.fn(o, hosts); });
        EXPECT_FALSE(ok) << c.tag;
        EXPECT_EQ(err, c.stderrText) << c.tag;
    }
    // The last row was an error reply, so its error is the one still held.
    EXPECT_EQ(vnerror().integervalue(), 100000);
    EXPECT_EQ(vnerror().value().str(), "worker table locked");
    // The same list went into every failing call, and none of them may add to it.
    EXPECT_EQ(hosts.length(), 0);

    sim().stop();
    const std::string err = stderrOf([&] { EXPECT_FALSE(vnworkershutdown(o, hosts)); });
    EXPECT_EQ(err, "");
}

TEST_F(VnApiWorkerOrdersTest, DeleteAndUndeleteWorkerRecords) {
    VnStringList workers;
    workers.push(new VnString("render04"));
    // Not an administrator: access denied.
    EXPECT_FALSE(vnworkerdelete(workers));
    EXPECT_EQ(vnerror().integervalue(), 2054);
    beAdmin();
    // The successful removal runs through vnremovehost, while the failures before and after it use
    // vnworkerdelete with the same list.
    ASSERT_TRUE(vnremovehost(workers));
    {
        auto lock = sim().lock();
        EXPECT_EQ(host("render04"), nullptr);
    }
    ASSERT_TRUE(vnworkerundelete(workers));
    {
        auto lock = sim().lock();
        EXPECT_NE(host("render04"), nullptr);
    }
    // An error reply is a failure whose error is kept.
    sim().handle(1001, workerOrdersReplyError);
    EXPECT_FALSE(vnworkerdelete(workers));
    EXPECT_EQ(vnerror().integervalue(), 100000);

    sim().stop();
    const std::string err = stderrOf([&] { EXPECT_FALSE(vnworkerundelete(workers)); });
    // Calls on worker records name the lost supervisor on stderr, whereas a shutdown order in the
    // same situation stays silent.
    EXPECT_EQ(err, "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiWorkerOrdersTest, FarmResourceTable) {
    VnResourceList update;
    // Fills the list from text in which each amount is used/total: 2/5 reads back below as 2 used
    // of 5.
    update.revert(VnString("global.nuke_license=0/10,global.katana_license=2/5"));
    ASSERT_EQ(update.length(), 2);
    EXPECT_FALSE(vnupdateresource(update));
    EXPECT_EQ(vnerror().integervalue(), 2054);
    beAdmin();
    ASSERT_TRUE(vnupdateresource(update));
    VnResourceList table;
    ASSERT_TRUE(vnresource(table));
    ASSERT_EQ(table.length(), 2);
    EXPECT_EQ(table.get(1)->total(), 5);
    EXPECT_EQ(table.get(1)->used(), 2);
    // Appended after what the list held.
    ASSERT_TRUE(vnresource(table));
    EXPECT_EQ(table.length(), 4);

    sim().handle(1020, workerOrdersReplyError);
    EXPECT_FALSE(vnresource(table));
    EXPECT_EQ(vnerror().value().str(), "worker table locked");
    sim().handle(1020, replyJobIds);
    std::string err = stderrOf([&] { EXPECT_FALSE(vnresource(table)); });
    EXPECT_EQ(err, "ERROR: list object returned invalid. - 18\n");
    // Two good calls added two entries each; the failed ones added nothing.
    EXPECT_EQ(table.length(), 4);
    sim().stop();
    err = stderrOf([&] { EXPECT_FALSE(vnresource(table)); });
    EXPECT_EQ(err, "ERROR: unable to contact supervisor.\n");
}

TEST_F(VnApiWorkerOrdersTest, WorkerUpdatesNeedAnAdministrator) {
    const std::string err = stderrOf([&] {
        // The two spellings take their arguments in opposite order: the vnworkerupdate calls want
        // the address last, the vnupdateworker calls want it first. Both are strings, so a mix-up
        // would compile.
        EXPECT_FALSE(vnworkerupdateresources(VnString("host.gpus=0/2"), VnString("127.0.0.1")));
        EXPECT_FALSE(vnupdateworkerproperties(VnString("127.0.0.1"), VnString("host.site=north")));
    });
    const std::string line = "ERROR: user[" + user().str() + "] is not a vorn admin\n";
    // One line for each of the two calls. The client turns them down itself, so neither message
    // 1034 nor 1033 is received, unlike the orders whose refusal shows up as error 2054.
    EXPECT_EQ(err, line + line);
    auto lock = sim().lock();
    EXPECT_EQ(book().received(1034) + book().received(1033), 0);
}

TEST_F(VnApiWorkerOrdersTest, WorkerResourcesPropertiesAndVariables) {
    beAdmin();
    ASSERT_TRUE(vnupdateworkerresources(VnString("127.0.0.1"), VnString("host.gpus=0/2")));
    ASSERT_TRUE(vnworkerupdateproperties(VnString("host.site=north"), VnString("127.0.0.1")));
    {
        auto lock = sim().lock();
        VnHost* first = sim().state().hosts().get(0);
        EXPECT_NE(first->resources().str().find("gpus"), std::string::npos)
            << first->resources().str();
        EXPECT_NE(first->properties().str().find("site"), std::string::npos)
            << first->properties().str();
    }
    VnStringList gone;
    // Deletion goes by the bare name, without the amount it was set with.
    gone.push(new VnString("host.gpus"));
    ASSERT_TRUE(vndeleteworkerresources(VnString("127.0.0.1"), gone));
    VnStringList props;
    props.push(new VnString("host.site"));
    ASSERT_TRUE(vndeleteworkerproperties(VnString("127.0.0.1"), props));
    {
        auto lock = sim().lock();
        VnHost* first = sim().state().hosts().get(0);
        EXPECT_EQ(first->resources().str().find("gpus"), std::string::npos);
        EXPECT_EQ(first->properties().str().find("site"), std::string::npos);
    }
    VnStringHash vars;
    // The value comes first and the key second, as the lookup of SHOW_ROOT below shows.
    vars.set(new VnString("/mnt/show"), VnString("SHOW_ROOT"));
    ASSERT_TRUE(vnworkerupdatevars(vars, VnString("127.0.0.1")));
    {
        auto lock = sim().lock();
        EXPECT_EQ(book().workerVars["render01"]["SHOW_ROOT"], "/mnt/show");
    }
    // A worker's refusal and an unreachable worker fail without a word.
    {
        auto lock = sim().lock();
        // The rights are gone, yet no line about a missing administrator is printed for the
        // deletion that follows; the caller sees only the false return.
        book().revokeAdmin(user());
    }
    std::string err =
        stderrOf([&] { EXPECT_FALSE(vndeleteworkerresources(VnString("127.0.0.1"), gone)); });
    EXPECT_EQ(err, "");
    sim().stop();
    err = stderrOf([&] { EXPECT_FALSE(vnworkerupdatevars(vars, VnString("127.0.0.1"))); });
    EXPECT_EQ(err, "");
}

}  // namespace
