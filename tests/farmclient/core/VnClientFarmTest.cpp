// The client conversations against the simulated farm over loopback: what
// the conversations need of a supervisor and its workers, answered by
// tools/farmsim.

#include <string>

#include "ClientFixture.h"
#include "FarmSimFixture.h"
#include "core/VnClient.h"
#include "core/VnIntro.h"

namespace {

// Tag of the requests sent in these tests; the farm counts what it served by tag, which is how the
// tests tell pings from discovery.
const int kPing = 400;

class ClientFarmTest : public ClientFixture {
protected:
    void SetUp() override {
        // The base has to go first: it ends by writing empty settings, which would wipe out the
        // farm's ports.
        ClientFixture::SetUp();
        ASSERT_TRUE(farm_.started()) << farm_->error();
        useFarm("supervisor_host = 127.0.0.1\n");
    }
    // Settings that reach the farm's ports, plus more lines.
    void useFarm(const std::string& more) {
        // The whole file is replaced, so a later call drops the supervisor_host line that SetUp
        // wrote. The discovery test needs that, as a configured host would be used instead.
        settings("supervisor_port = " + std::to_string(farm_->supervisorPort()) +
                 "\nsupervisor_sub_port = " + std::to_string(farm_->subPort()) +
                 "\nworker_port = " + std::to_string(farm_->workerPort()) + "\n" + more);
    }

    // TearDown runs before members are destroyed, so the farm is still up while the client
    // settings are put back.
    FarmSimRunner farm_;
};

TEST_F(ClientFarmTest, SupervisorAndWorkerAnswerPings) {
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(kPing), reply;
    ASSERT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(reply.contenttype(), VnIntro::kType);
    VnMessage sub(kPing), subReply;
    EXPECT_TRUE(client.converseSubSupervisor(sub, subReply));
    VnMessage worker(kPing), workerReply;
    ASSERT_TRUE(client.converseWorker(VnString("127.0.0.1"), worker, workerReply));
    EXPECT_EQ(workerReply.contenttype(), VnIntro::kType);
    // The count covers the supervisor, sub supervisor and worker ports together, one ping each.
    EXPECT_EQ(farm_->served(kPing), 3);
}

TEST_F(ClientFarmTest, RefusedFailedAndDroppedConversationsFail) {
    struct Case {
        FarmSim::Mode mode;
        bool rejected;
        bool paused;
        const char* line;
    };
    // A refusal and a failed reply both pause, but only the refusal marks the client as rejected.
    // A dropped connection does neither and just leaves a line in the log, whose ending is left
    // open here because the error text follows it.
    const Case cases[] = {
        {FarmSim::kRefuse, true, true,
         "ERROR: max connections reached for 127.0.0.1 - connection rejected.\n"},
        {FarmSim::kFail, false, true, nullptr},
        {FarmSim::kDrop, false, false, "ERROR: unable to receive from 127.0.0.1 - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Emptied for each case, so that a line found later was written by this case. Pauses pile
        // up over the loop instead, which is why their number is compared with the one taken
        // before.
        dir_.put("debug.log", "");
        const size_t pausesBefore = takenPauses().size();
        // The forced answer holds for one request; the ping after the loop relies on it being used
        // up.
        farm_->forceReply(c.mode, 1);
        VnClient client;
        client.conversetimeout(1000);
        client.setSupervisor(VnString("127.0.0.1"));
        VnMessage request(kPing), reply;
        EXPECT_FALSE(client.converseSupervisor(request, reply));
        EXPECT_EQ(client.rejected(), c.rejected);
        EXPECT_EQ(takenPauses().size(), pausesBefore + (c.paused ? 1 : 0));
        if (c.line) {
            EXPECT_TRUE(debugHas(c.line)) << debugText();
        }
    }
    // The farm answers again.
    VnClient client;
    VnMessage request(kPing), reply;
    EXPECT_TRUE(client.converseSupervisor(request, reply));
}

TEST_F(ClientFarmTest, ARedirectLeadsToTheSupervisorPortOfTheNamedHost) {
    FarmSimRunner other;
    ASSERT_TRUE(other.started());
    // The first farm is configured with its own port and redirects; the
    // named host is reached on the supervisor port of the settings: the
    // second farm's.
    settings("supervisor_port = " + std::to_string(other->supervisorPort()) + "\n");
    farm_->forceReply(FarmSim::kRedirect, 1, FarmSimPeer::kSupervisor, VnString("127.0.0.1"));
    VnClient client;
    client.conversetimeout(2000);
    // The entry carries the first farm's own port, so the first contact ignores supervisor_port.
    // The redirect is then followed on supervisor_port, which is the second farm's.
    client.config().supervisor_hosts().push(
        new VnHostname(VnString("127.0.0.1"), farm_->supervisorPort()));
    VnMessage request(kPing), reply;
    ASSERT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(reply.contenttype(), VnIntro::kType);
    EXPECT_EQ(farm_->served(kPing), 1);
    EXPECT_EQ(other->served(kPing), 1);
}

TEST_F(ClientFarmTest, DiscoveryFindsTheFarmOfItsDomain) {
    useFarm("vn_domain = " + std::string(farm_->options().domain.value()) + "\n");
    VnClient client;
    client.conversetimeout(600);
    VnMessage request(kPing), reply;
    ASSERT_TRUE(client.converseSupervisor(request, reply));
    // Discovery may be sent several times before an answer is read, so its count has a lower bound
    // only, while the ping is counted exactly.
    EXPECT_GE(farm_->served(VnMessage::kDiscovery), 1);
    EXPECT_EQ(farm_->served(kPing), 1);
    EXPECT_EQ(dir_.get("supervisor_" + VnClient::currentuser().str() + ".tmp"), "127.0.0.1");

    // Another farm domain: nobody answers, six sends, then false.
    useFarm("vn_domain = elsewhere\n");
    VnClient lost;
    // Six sends share the 60 ms, 10 ms each. The cache file is removed as well, since the address
    // saved by the first client could lead to the farm without any discovery.
    lost.conversetimeout(60);
    ::unlink(VnClient::cachefile().str().c_str());
    VnMessage r2(kPing), p2;
    EXPECT_FALSE(lost.converseSupervisor(r2, p2));
    EXPECT_EQ(farm_->served(kPing), 1);
}

TEST_F(ClientFarmTest, JoinDomainAndTheClockAskTheFarm) {
    VnClient client;
    client.conversetimeout(2000);
    VnDomain domain;
    ASSERT_TRUE(client.joinDomain(domain));
    EXPECT_EQ(domain.value().str(), farm_->options().domain.str());

    // Clears the query function and the offset, so that the result below comes from asking the
    // farm.
    VnTime::serverquery(nullptr);
    VnTime::resetClock();
    ASSERT_TRUE(VnTime::syncToServer());
    VnTime local;
    // The offset is farm time minus local time. The local clock is read again after the exchange,
    // hence the tolerance of 2.
    local.setToLocalClock();
    // The farm's clock stands still at its start time.
    EXPECT_NEAR(VnTime::diff(), farm_->state().clock() - local.value(), 2);
}

}  // namespace
