// The client against a farm that answers as an old peer (protocol version
// 529): command replies are bare job-id or work-id lists, worker orders bare
// host-name lists (queue orders still a result), error replies bare texts,
// and pings an old text or nothing at all. Everything here is farmsim's own
// answer; no test handler stands in for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFarmFixture.h"
#include "api/VnApiAdmin.h"
#include "api/VnApiCommands.h"
#include "api/VnApiPing.h"
#include "api/VnApiWorkerOrders.h"
#include "api/VnModifyCommand.h"
#include "api/VnOrder.h"
#include "core/VnHostnameList.h"
#include "core/VnOldError.h"
#include "core/VnStringList.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnStatus.h"

namespace {

class OldPeerTest : public CommandFarmTest {
protected:
    void SetUp() override {
        CommandFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        sim().oldForms(true);
    }
    // The reply farmsim gives to one request, without the client.
    int replyType(VnMessage& request, int side = FarmSimPeer::kSupervisor) {
        VnMessage reply;
        FarmSimPeer peer;
        peer.side = side;
        request.user(user());
        sim().dispatch(request, reply, peer);
        EXPECT_EQ(reply.version(), sim().protocolVersion());
        return reply.content() ? reply.contenttype() : 0;
    }
};

TEST_F(OldPeerTest, SwitchSetsTheVersionBothWays) {
    EXPECT_TRUE(sim().oldForms());
    EXPECT_EQ(sim().protocolVersion(), 529);
    sim().oldForms(false);
    EXPECT_FALSE(sim().oldForms());
    EXPECT_EQ(sim().protocolVersion(), VnMessage::kVersion);
    sim().protocolVersion(300);
    EXPECT_TRUE(sim().oldForms());
}

TEST_F(OldPeerTest, JobCommandsHandBackTheReachedJobsFromABareList) {
    const int a = ownJob(0);
    const int b = ownJob(1);
    VnCommand command;
    command.jobids().push(new VnJobId(a));
    command.jobids().push(new VnJobId(b));
    VnJobIdList reached;
    reached.push(new VnJobId(5));
    ASSERT_TRUE(vnkill(command, reached));
    EXPECT_EQ(idsOf(reached), (std::vector<int>{5, a, b})) << "appended after what was there";
    {
        auto lock = sim().lock();
        EXPECT_TRUE(job(a)->status().killed());
    }
    // The whole-result form: the ids arrive in the result's job ids, and
    // nothing else of a result exists for an old peer.
    VnCommand retry(220);
    retry.jobids().push(new VnJobId(a));
    VnResult result;
    ASSERT_TRUE(vncommand(retry, result));
    EXPECT_EQ(idsOf(result.jobids()), std::vector<int>{a});
    EXPECT_EQ(result.faults().length(), 0);

    // A job the sender may not touch is left out of the bare list (an old
    // peer has no faults to report it in).
    const int other = foreignJob(2);
    VnCommand foreign;
    foreign.jobids().push(new VnJobId(other));
    foreign.jobids().push(new VnJobId(a));
    VnJobIdList some;
    ASSERT_TRUE(vnblock(foreign, some));
    EXPECT_EQ(idsOf(some), std::vector<int>{a});
}

TEST_F(OldPeerTest, WorkCommandsHandBackWorkIds) {
    const int id = ownJob(3);
    VnString item;
    {
        auto lock = sim().lock();
        item = farmAgenda(id).get(2)->name();
    }
    VnCommand command;
    command.workids().push(new VnWorkId(id, item));
    VnWorkIdList reached;
    ASSERT_TRUE(vncompletework(command, reached));
    ASSERT_EQ(reached.length(), 1);
    EXPECT_EQ(reached.get(0)->id(), id);
    EXPECT_EQ(reached.get(0)->name(), item);
    VnMessage request(605);
    VnCommand kill(605);
    kill.workids().push(new VnWorkId(id, item));
    request.content(&kill);
    EXPECT_EQ(replyType(request), VnWorkIdList::kType);
    request.content(nullptr);
}

TEST_F(OldPeerTest, BumpAndModifyHandBackJobIds) {
    const int id = ownJob(4);
    VnCommand command;
    command.jobids().push(new VnJobId(id));
    VnJobIdList top;
    ASSERT_TRUE(vntop(command, top));
    EXPECT_EQ(idsOf(top), std::vector<int>{id});
    VnJobIdList bottom;
    ASSERT_TRUE(vnbottom(command, bottom));
    EXPECT_EQ(idsOf(bottom), std::vector<int>{id});

    VnModifyCommand modify;
    modify.jobids().push(new VnJobId(id));
    VnJob values;
    values.priority(77);
    modify.job(values);
    modify.fields().push(new VnField(VnString("priority")));
    VnJobIdList changed;
    ASSERT_TRUE(vnmodify(modify, changed));
    EXPECT_EQ(idsOf(changed), std::vector<int>{id});
    auto lock = sim().lock();
    EXPECT_EQ(job(id)->priority(), 77);
}

TEST_F(OldPeerTest, CallbackRemovalReachesTheFarmButHandsBackNoCallbackIds) {
    // An old peer names the jobs whose callbacks it removed; the callback
    // form hands back callback ids only, so the caller's list stays empty.
    const int id = ownJob(5);
    VnCommand command;
    command.callbackids().push(new VnCallbackId(id, 0));
    VnMessage request(802);
    VnCommand copy(802);
    copy.callbackids().push(new VnCallbackId(id, 7));  // no such callback
    request.content(&copy);
    EXPECT_EQ(replyType(request), VnJobIdList::kType);
    request.content(nullptr);
    VnCallbackIdList removed;
    ASSERT_TRUE(vnremovecallback(command, removed));
    EXPECT_EQ(removed.length(), 0);
    auto lock = sim().lock();
    EXPECT_EQ(job(id)->callbacks().length(), 0);
}

TEST_F(OldPeerTest, WorkerOrdersHandBackHostNamesAndQueueOrdersAResult) {
    beAdmin();
    VnOrder o = orderByName({"render02", "render04"});
    VnHostnameList reached;
    ASSERT_TRUE(vnworkerlock(o, reached));
    EXPECT_EQ(namesOf(reached), (std::vector<std::string>{"render02", "render04"}));
    VnHostnameList rebooted;
    ASSERT_TRUE(vnworkerreboot(o, rebooted));
    EXPECT_EQ(rebooted.length(), 2);

    VnMessage shutdown(1031);
    shutdown.content(&o);
    EXPECT_EQ(replyType(shutdown), VnHostnameList::kType);
    shutdown.content(nullptr);
    VnMessage queue(1019);
    queue.content(&o);
    EXPECT_EQ(replyType(queue), VnResult::kType);
    queue.content(nullptr);
    VnHostnameList queued;
    ASSERT_TRUE(vnworkerqueue(o, queued));
    EXPECT_EQ(namesOf(queued), (std::vector<std::string>{"render02", "render04"}));
}

TEST_F(OldPeerTest, ErrorRepliesAreBareTextsThatBecomeTheMessage) {
    beAdmin();
    const struct {
        bool old;
        int type;
    } cases[] = {{true, VnOldError::kType}, {false, VnError::kType}};
    for (const auto& c : cases) {
        sim().oldForms(c.old);
        VnStringList words;
        words.push(new VnString("frobnicate"));
        VnMessage request(1025);
        request.content(&words);
        EXPECT_EQ(replyType(request), c.type) << c.old;
        request.content(nullptr);

        // Either form reaches the caller as the supervisor's text.
        vnerror().copy(VnError());
        EXPECT_FALSE(vnadmincommand(VnString("frobnicate")));
        EXPECT_EQ(vnerror().integervalue(), 100000) << c.old;
        EXPECT_EQ(vnerror().value().str(), "unknown admin command") << c.old;
    }
    // A command error keeps the table's text in the old form.
    sim().oldForms(true);
    VnCommand plain(223);
    VnResult result;
    EXPECT_FALSE(vncommand(plain, result));
    EXPECT_EQ(vnerror().integervalue(), 100000);
    EXPECT_EQ(vnerror().value().str(), VnError(3055).value().str());
}

TEST_F(OldPeerTest, PingFormsOfOlderPeers) {
    resolveHostsToFarm();
    VnString out;
    // Older peers describe themselves in a bare text.
    sim().pingForm(FarmSim::kPingText);
    ASSERT_TRUE(vnping(out));
    EXPECT_EQ(
        out.str().rfind("127.0.0.1 7.5-0 20261201 linux farmsim supervisor - domain farmsim", 0),
        0u)
        << out.str();
    ASSERT_TRUE(vnworkerping(VnString("render01"), out));
    EXPECT_EQ(out.str(),
              "127.0.0.1 7.5-0 20261201 linux farmsim worker - domain farmsim - host render01");
    // Peers before 3.0 answer without content.
    sim().pingForm(FarmSim::kPingBlank);
    ASSERT_TRUE(vnping(out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-8");
    ASSERT_TRUE(vnworkerping(VnString("render01"), out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-22");
    ASSERT_TRUE(vnhostping(VnString("127.0.0.1"), workerPort(), out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-22");
}

}  // namespace
