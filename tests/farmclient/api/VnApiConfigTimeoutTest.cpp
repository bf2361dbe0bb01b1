/*
 * Checks that a time-out passed to vnsupervisorconfig governs that one call and leaves the stored
 * time-out alone, both when the reply arrives and when it comes too late.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SupervisorFarmFixture.h"
#include "api/VnApiConfig.h"
#include "core/VnConnection.h"

namespace {

// Answers only after longer than the short time-outs used below.
void slowConfig(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    VnConfig* config = new VnConfig();
    config->option("supervisor_flags", "0");
    reply.content(config);
}

class VnApiConfigTimeoutTest : public SupervisorFarmTest {};

TEST_F(VnApiConfigTimeoutTest, TheCallsOwnTimeoutLeavesTheStoredOne) {
    vnsettimeout(45000);
    VnConfig config;
    ASSERT_TRUE(vnsupervisorconfig(config, 3000));
    EXPECT_EQ(config.option("supervisor_port").str(), std::to_string(supervisorPort()));
    EXPECT_EQ(vngettimeout(), 45000);

    // Reads normally wait at least a second whatever the time-out.
    struct MinimumWait {
        // Remembers the shared minimum and puts it back when the scope ends, so later tests are
        // not affected.
        int saved = VnConnection::minimumWait();
        ~MinimumWait() { VnConnection::minimumWait(saved); }
    } restore;
    // Lowered so that the 200 ms limit below counts; with a one-second minimum the reply sent
    // after 700 ms would still arrive in time.
    VnConnection::minimumWait(10);
    sim().handle(111, slowConfig);
    VnConfig late;
    const auto start = std::chrono::steady_clock::now();
    const std::string said = stderrOf([&] { EXPECT_FALSE(vnsupervisorconfig(late, 200)); });
    EXPECT_NE(said.find("ERROR: unable to contact supervisor.\n"), std::string::npos) << said;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(vngettimeout(), 45000);
    // The late reply must not end up in the caller's configuration.
    EXPECT_EQ(late.count(), 0);
}

}  // namespace
