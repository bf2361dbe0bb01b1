/*
 * Checks how supervisor, worker and local configurations are fetched, and how worker
 * configurations are sent. Most tests talk to a simulated farm; for failures they install a canned
 * handler under code 111, the request behind vnsupervisorconfig, or take the farm away with
 * farmGone(). Unusable replies and lost contact are reported on stderr by the fetching calls,
 * while errors sent by the supervisor are found in vnerror().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "SupervisorFarmFixture.h"
#include "api/VnApiConfig.h"
#include "config/VnFlags.h"
#include "core/VnError.h"
#include "core/VnOldError.h"

namespace {

// A valid object of the wrong type, so the client has to check what kind of content it got.
void configForeign(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnStringList());
}
// Leaves the reply exactly as it was handed in, without content.
void blank(FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {}
void configErrorText(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("configuration locked")));
}
void errorRecord(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // Sends a complete error record, whose own code must reach the caller unchanged.
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnError(2054));
}
void errorBare(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // An error tag with nothing behind it, so the client has to supply the code and message
    // itself.
    reply.tag(VnMessage::kErrorReply);
}

}  // namespace

class VnApiConfigTest : public SupervisorFarmTest {};

TEST_F(VnApiConfigTest, SupervisorAndWorkerConfigurationsArrive) {
    VnConfig config;
    // Planted so that the test can tell replacing the options from merging into them.
    config.option("stale", "1");
    ASSERT_TRUE(vnsupervisorconfig(config));
    EXPECT_EQ(config.name().str(), "supervisor");
    EXPECT_EQ(config.option("supervisor_port").str(), std::to_string(supervisorPort()));
    EXPECT_EQ(config.option("supervisor_domain").str(), "farmsim");
    EXPECT_FALSE(config.exists("stale")) << "the reply replaces the section";

    VnConfig worker;
    ASSERT_TRUE(vnworkerconfig(VnString("127.0.0.1"), worker));
    EXPECT_EQ(worker.name().str(), "render01");
    EXPECT_EQ(worker.option("worker_port").str(), std::to_string(workerPort()));

    // A wait of its own for one call leaves the stored time-out alone.
    vnsettimeout(4321);
    VnConfig within;
    ASSERT_TRUE(vnworkerconfig(VnString("127.0.0.1"), within, 5000));
    EXPECT_EQ(within.option("worker_port").str(), std::to_string(workerPort()));
    EXPECT_EQ(vngettimeout(), 4321);
}

TEST_F(VnApiConfigTest, ConfigurationFailuresSayWhatWentWrong) {
    VnConfig config;
    sim().handle(111, configForeign);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnsupervisorconfig(config)); }),
              "ERROR: config object returned invalid. - 55\n");
    sim().handle(111, blank);
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnsupervisorconfig(config)); }),
              "ERROR: data returned blank\n");

    // The three forms of an error reply: text alone is filed under 100000, a record keeps its own
    // code, and a bare tag becomes 2051.
    struct Case {
        FarmSimHandlerFn fn;
        int code;
        const char* message;
    } cases[] = {
        {configErrorText, 100000, "configuration locked"},
        {errorRecord, 2054, "access denied"},
        {errorBare, 2051, "unspecifed error"},
    };
    for (const Case& c : cases) {
        sim().handle(111, c.fn);
        EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnsupervisorconfig(config)); }), "");
        EXPECT_EQ(vnerror().integervalue(), c.code);
        EXPECT_EQ(vnerror().value().str(), c.message);
    }
    // None of the failed calls may leave anything in the caller's configuration.
    EXPECT_EQ(config.count(), 0);

    farmGone();
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnsupervisorconfig(config)); }),
              "ERROR: unable to contact supervisor.\n");
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnworkerconfig(VnString("127.0.0.1"), config)); }),
              "ERROR: unable to contact worker.\n");
    EXPECT_EQ(vnerror().integervalue(), 2051) << "a failed conversation keeps the last error";
}

TEST_F(VnApiConfigTest, WorkerConfigurationsNeedAnAdministratorAndAKnownWorker) {
    VnConfigHash configs;
    VnConfig* c = new VnConfig();
    c->name("render02");
    c->option("worker_cpus", "8");
    // The key is the worker's name, which is how the supervisor finds the worker the settings
    // belong to.
    configs.set(c, VnString("render02"));

    EXPECT_FALSE(vnsendworkerconfig(configs)) << "refused for a non-administrator";
    EXPECT_EQ(configs.length(), 1) << "the caller's hash is untouched";

    beAdmin();
    ASSERT_TRUE(vnsendworkerconfig(configs));
    {
        auto lock = sim().lock();
        EXPECT_EQ(book().workerConfig("render02").option("worker_cpus").str(), "8");
    }

    // An error reply is a failure whose reason stays readable.
    VnConfigHash unknown;
    // The configuration itself is empty, so the unknown name in the key is what gets it rejected.
    unknown.set(new VnConfig(), VnString("nosuchworker"));
    EXPECT_FALSE(vnsendworkerconfig(unknown));
    EXPECT_EQ(vnerror().integervalue(), 100000);
    EXPECT_EQ(vnerror().value().str(), "unknown worker in configuration");

    farmGone();
    // Sending stays silent when the farm is gone, whereas the fetching calls above print a line.
    EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(vnsendworkerconfig(configs)); }), "");
}

TEST_F(VnApiConfigTest, LocalConfigurationIsTheClientsOwnFile) {
    VnConfig local;
    EXPECT_TRUE(vnlocalconfig(local));
    EXPECT_TRUE(local.valid());
    EXPECT_EQ(local.option("supervisor_port").str(), std::to_string(supervisorPort()));

    // Points the client at a file that is not there. The call still returns true, so a caller has
    // to ask valid() whether anything was loaded.
    VnClient::settings(VnString((folder() + "/missing.conf").c_str()), VnEnv());
    VnConfig none;
    EXPECT_TRUE(vnlocalconfig(none));
    EXPECT_FALSE(none.valid());
}
