/*
 * Pings a simulated farm and checks the line of text that describes each peer, then covers event
 * triggers, farm information and queue tables. The small handler functions replace the
 * simulation's answer to one message number, to play old, failing or foreign peers. Forced reply
 * modes and a farm taken away show which failures print an error and which are reported by the
 * return value alone.
 */
#include <gtest/gtest.h>

#include "SupervisorFarmFixture.h"
#include "api/VnApi.h"
#include "api/VnApiPing.h"
#include "core/VnIntro.h"
#include "core/VnOldError.h"
#include "model/VnHost.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    // The sizes are compared first because the subtraction is unsigned and would wrap round for a
    // tail longer than the text.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "<address> <mac> <text>": the MAC address is one word between the two.
void expectAddressMacText(const std::string& out, const std::string& text) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Both assertions have to hold before the arithmetic below makes sense.
    ASSERT_EQ(out.rfind("127.0.0.1 ", 0), 0u) << out;
    ASSERT_TRUE(endsWith(out, " " + text)) << out;
    // The address and its space take 10 characters, and 1 more is the space before the text. With
    // a 17 character MAC address the whole is 10 + 17 + 1 + text, which leaves exactly 17.
    const std::string mac = out.substr(10, out.size() - 10 - text.size() - 1);
    EXPECT_FALSE(mac.empty()) << out;
    EXPECT_EQ(mac.find(' '), std::string::npos) << out;
}

// Adds nothing to the reply, so the ping can judge the peer only by the lack of an introduction.
void bare(FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {}
void oldText(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnOldError(VnString("supervisor 2.9")));
}
void errorTag(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("busy")));
}
void refusedTag(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kRefused);
}
// A well-formed object of a type that neither a ping nor a table request can use.
void otherContent(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnStringList());
}
// Gives the tag expected for a queue summary but no content, so the call gets past the tag and
// fails on the missing data.
void blankReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(106);
}

}  // namespace

class VnApiPingTest : public SupervisorFarmTest {};

TEST_F(VnApiPingTest, SupervisorWorkerAndHostPingsDescribeThePeer) {
    VnString out;
    ASSERT_TRUE(vnping(out));
    expectAddressMacText(
        out.str(),
        "7.5-0 20261201 linux farmsim supervisor - domain farmsim - jobs 12 - workers 4");
    // The supervisor signs with a card of its own, not any worker's.
    EXPECT_EQ(out.str().substr(10, 17), FarmSim::supervisorMac().value().str());
    {
        // The inner scope gives the lock back before the next pings need answers from the farm.
        auto lock = sim().lock();
        EXPECT_NE(sim().state().hosts().get(0)->macaddress().value().str(),
                  FarmSim::supervisorMac().value().str());
    }

    VnString named;
    ASSERT_TRUE(vnping(named, VnString("127.0.0.1")));
    EXPECT_EQ(named.str(), out.str());

    VnString worker;
    ASSERT_TRUE(vnworkerping(VnString("127.0.0.1"), worker));
    expectAddressMacText(worker.str(),
                         "7.5-0 20261201 linux farmsim worker - domain farmsim - host render01");

    // Any host and port: address and introduction, no MAC address.
    VnString host;
    ASSERT_TRUE(vnhostping(VnString("127.0.0.1"), workerPort(), host));
    EXPECT_EQ(host.str(),
              "127.0.0.1 7.5-0 20261201 linux farmsim worker - domain farmsim - host render01");
}

TEST_F(VnApiPingTest, PingWithinAWaitOfItsOwnAndTheFarmsVersion) {
    // A value unlike the 3000 passed below, so it can be recognised at the end as untouched.
    vnsettimeout(4321);
    sim().version(VnString("7.4-9"));
    VnString out;
    ASSERT_TRUE(vnpingwithin(out, 3000));
    EXPECT_NE(out.str().find(" 7.4-9 20261201 linux farmsim supervisor"), std::string::npos)
        << out.str();
    VnString worker;
    ASSERT_TRUE(vnworkerpingwithin(VnString("127.0.0.1"), worker, 3000));
    EXPECT_NE(worker.str().find(" 7.4-9 20261201 linux farmsim worker"), std::string::npos)
        << worker.str();
    // The stored time-out is neither used nor changed.
    EXPECT_EQ(vngettimeout(), 4321);
    // The time-out outlives the test, so it is put back to 0 for the ones that follow.
    vnsettimeout(0);
}

TEST_F(VnApiPingTest, OlderPeersAreNamedByWhatTheyAnswer) {
    // The peer kinds are bits, joined here so that supervisor and worker both answer without
    // content.
    sim().handle(400, bare, FarmSimPeer::kSupervisor | FarmSimPeer::kWorker);
    VnString out;
    ASSERT_TRUE(vnping(out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-8");
    ASSERT_TRUE(vnworkerping(VnString("127.0.0.1"), out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-22");
    // This is the supervisor's port, yet the text is the one for workers: the version named
    // depends on the function called and not on the peer reached.
    ASSERT_TRUE(vnhostping(VnString("127.0.0.1"), supervisorPort(), out));
    EXPECT_EQ(out.str(), "127.0.0.1 <3.0-22");

    sim().handle(400, oldText, FarmSimPeer::kSupervisor);
    ASSERT_TRUE(vnping(out));
    EXPECT_EQ(out.str(), "127.0.0.1 supervisor 2.9");

    // Content that says nothing leaves out as it was.
    sim().handle(400, otherContent, FarmSimPeer::kSupervisor);
    // The ping still succeeds, so a caller that wants to notice such a reply has to set the text
    // beforehand.
    out = "kept";
    ASSERT_TRUE(vnping(out));
    EXPECT_EQ(out.str(), "kept");
}

TEST_F(VnApiPingTest, PingFailsOnErrorReplyAndUnreachablePeerWithoutAWord) {
    sim().handle(400, errorTag, FarmSimPeer::kSupervisor);
    VnString out("before");
    std::string err = stderrOf([&] { EXPECT_FALSE(vnping(out)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.str(), "before");
    EXPECT_EQ(vnerror().integervalue(), -1) << "a ping does not examine error replies";

    farmGone();
    err = stderrOf([&] {
        EXPECT_FALSE(vnping(out));
        EXPECT_FALSE(vnworkerping(VnString("127.0.0.1"), out));
        EXPECT_FALSE(vnhostping(VnString("127.0.0.1"), workerPort(), out));
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.str(), "before");
}

TEST_F(VnApiPingTest, ASupervisorThatRefusesOrFailsThePingStillReplies) {
    struct Case {
        const char* what;
        FarmSim::Mode mode;
    };
    // All three modes send some answer, and any answer counts. A failed or refused ping still
    // proves that a supervisor is there.
    for (const Case& c : {Case{"acknowledged", FarmSim::kNormal}, Case{"failed", FarmSim::kFail},
                          Case{"refused", FarmSim::kRefuse}}) {
        SCOPED_TRACE(c.what);
        sim().forceReply(c.mode);
        EXPECT_TRUE(vnsupervisorreplies(3000));
    }
    sim().normalReplies();
    // Read and closed without a word, and no farm at all: no reply.
    sim().forceReply(FarmSim::kDrop);
    EXPECT_FALSE(vnsupervisorreplies(3000));
    sim().normalReplies();
    farmGone();
    const std::string err = stderrOf([&] { EXPECT_FALSE(vnsupervisorreplies(3000)); });
    EXPECT_EQ(err, "");
}

TEST_F(VnApiPingTest, TriggerFiresTheEventOrSaysItCouldNot) {
    ASSERT_TRUE(vntrigger(VnString("render_done")));
    {
        auto lock = sim().lock();
        ASSERT_EQ(book().events.size(), 1u);
        EXPECT_EQ(book().events[0], "render_done");
    }
    sim().handle(803, refusedTag);
    // A refusal by the supervisor prints a message, while the unreachable farm below is reported
    // only through the return value.
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vntrigger(VnString("x"))); }),
              "ERROR: couldn't execute event(s).\n");

    farmGone();
    EXPECT_EQ(stderrOf([] { EXPECT_FALSE(vntrigger(VnString("x"))); }), "");
}

TEST_F(VnApiPingTest, FarmInformationAppendsTheSupervisorsTexts) {
    // The entry put in first must still be at the front afterwards, which shows that the answers
    // are appended.
    VnStringList list;
    list.push(new VnString("mine"));
    ASSERT_TRUE(vnfarminfo(VnString("jobs"), list));
    ASSERT_GE(list.length(), 2);
    EXPECT_EQ(list.get(0)->str(), "mine");
    EXPECT_EQ(list.get(1)->str(), "jobs=12");

    ASSERT_TRUE(vnfarminfo(VnString("workers"), list));
    EXPECT_EQ((*list.get(list.length() - 1)).str(), "workers=4");
}

TEST_F(VnApiPingTest, QueueSummaryCountsEveryJobOncePerTable) {
    VnStringList fields;
    fields.push(new VnString("user"));
    fields.push(new VnString("status"));
    VnDataTableList tables;
    ASSERT_TRUE(vnqueuesummary(fields, tables));
    // One table is made for each requested field.
    ASSERT_EQ(tables.length(), 2);
    EXPECT_EQ(tables.get(0)->title().str(), "jobs by user");
    for (int t = 0; t < tables.length(); ++t) {
        const VnDataTable* table = tables.get(t);
        VnStringList rows;
        VnStringList cols;
        table->rowlabels(rows);
        table->collabels(cols);
        // Each table splits the same 12 jobs by a different field, so the sum over all its cells
        // must be 12 every time. A job left out or counted twice would change it.
        int total = 0;
        for (int r = 0; r < rows.length(); ++r) {
            for (int c = 0; c < cols.length(); ++c) {
                total += table->data(*rows.get(r), *cols.get(c)).integervalue();
            }
        }
        EXPECT_EQ(total, 12) << table->title().str();
    }

    // The list is passed on without being emptied, so the tally lands at index 2.
    ASSERT_TRUE(vnqueuetally(tables));
    ASSERT_EQ(tables.length(), 3) << "appended after the summaries";
    EXPECT_EQ(tables.get(2)->title().str(), "jobs by cluster");
}

TEST_F(VnApiPingTest, SummariesRejectBlankAndForeignReplies) {
    VnDataTableList tables;
    VnStringList args;
    // Each request is given its own unsuitable reply. The tally gets content of the wrong type,
    // the summary gets none at all, and the two have different messages.
    sim().handle(115, otherContent);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnqueuetally(tables)); }),
              "ERROR: list object returned invalid. - 55\n");
    sim().handle(106, blankReply);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnqueuesummary(args, tables)); }),
              "ERROR: data returned blank\n");
    // Error replies are not examined here: an error text is a foreign reply.
    sim().handle(109, errorTag);
    VnStringList list;
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnfarminfo(VnString("jobs"), list)); }),
              "ERROR: list object returned invalid. - 52\n");
    EXPECT_EQ(vnerror().integervalue(), -1);
    // A rejected reply must add nothing to the caller's lists.
    EXPECT_EQ(tables.length(), 0);
    EXPECT_EQ(list.length(), 0);

    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnqueuetally(tables)); }), "");
}
