// Each worker of the farm has its own loopback address (127.0.1.x) on the
// one worker port: a worker request reaches the worker it names, which
// answers as itself (its record, configuration, resources, variables and
// its own MAC address). The shared address still speaks for the first.
#include <gtest/gtest.h>

#include <string>

#include "CommandFarmFixture.h"
#include "api/VnApiConfig.h"
#include "api/VnApiJobs.h"
#include "api/VnApiPing.h"
#include "api/VnApiWorkerOrders.h"
#include "config/VnConfig.h"
#include "core/VnStringHash.h"
#include "model/VnHost.h"

namespace {

class WorkerAddressesTest : public CommandFarmTest {
protected:
    void SetUp() override {
        CommandFarmTest::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so without this
        // check the set-up would carry on with a farm that failed to start.
        if (HasFatalFailure()) {
            return;
        }
        resolveWorkersToFarm();
    }
    std::string resourcesOf(const char* name) {
        // The host belongs to the farm's state, so the lock is held while the pointer is used, and
        // the caller gets a string of its own. A missing host gives "(gone)", which no test
        // mistakes for a crash.
        auto lock = sim().lock();
        const VnHost* h = sim().state().findHost(VnString(name));
        return h ? h->resources().str() : std::string("(gone)");
    }
};

TEST_F(WorkerAddressesTest, EveryWorkerHasItsOwnAddress) {
    for (const char* name : {"render01", "render02", "render03", "render04"}) {
        SCOPED_TRACE(name);
        VnString expected;
        {
            // The inner block limits how long the lock is held: the address is copied out and the
            // lock released before the farm is asked anything else.
            auto lock = sim().lock();
            expected = sim().state().findHost(VnString(name))->address().stringvalue();
        }
        EXPECT_EQ(sim().workerAddress(VnString(name)).stringvalue().str(), expected.str());
        // rfind() with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(expected.str().rfind("127.0.1.", 0), 0u);
    }
    // An unknown worker gives the address 0 rather than falling back to the shared one.
    EXPECT_EQ(sim().workerAddress(VnString("render99")).value(), 0u);
}

TEST_F(WorkerAddressesTest, PingsAndRecordsComeFromTheNamedWorker) {
    for (const char* name : {"render02", "render04"}) {
        SCOPED_TRACE(name);
        VnString address;
        VnString mac;
        {
            auto lock = sim().lock();
            const VnHost* h = sim().state().findHost(VnString(name));
            address = h->address().stringvalue();
            mac = h->macaddress().value();
        }
        VnString out;
        ASSERT_TRUE(vnworkerping(VnString(name), out));
        // The reply opens with the address and the MAC address and ends with the host name. These
        // are the parts that differ between workers, so an answer from the wrong one cannot match.
        EXPECT_EQ(out.str(), address.str() + " " + mac.str() +
                                 " 7.5-0 20261201 linux farmsim worker - domain farmsim - host " +
                                 name);

        VnHost host;
        ASSERT_TRUE(vnworkerinfo(VnString(name), host));
        EXPECT_EQ(host.name().str(), name);

        VnConfig config;
        ASSERT_TRUE(vnworkerconfig(VnString(name), config));
        EXPECT_EQ(config.name().str(), name);
    }
    // The shared address answers as the first worker.
    VnHost first;
    ASSERT_TRUE(vnworkerinfo(VnString("127.0.0.1"), first));
    EXPECT_EQ(first.name().str(), "render01");
}

TEST_F(WorkerAddressesTest, ChangesReachOnlyTheNamedWorker) {
    beAdmin();
    // The first worker's resources are recorded beforehand because it is the one that speaks for
    // the shared address, and so the likeliest to receive a change sent to the wrong place.
    const std::string firstBefore = resourcesOf("render01");
    ASSERT_TRUE(vnworkerupdateresources(VnString("host.gpus=0/2"), VnString("render03")));
    EXPECT_NE(resourcesOf("render03").find("host.gpus"), std::string::npos)
        << resourcesOf("render03");
    EXPECT_EQ(resourcesOf("render01"), firstBefore);
    EXPECT_EQ(resourcesOf("render02").find("host.gpus"), std::string::npos);

    VnStringList gone;
    // Deletion goes by the resource name alone, without the "=0/2" given when it was set.
    gone.push(new VnString("host.gpus"));
    ASSERT_TRUE(vndeleteworkerresources(VnString("render03"), gone));
    EXPECT_EQ(resourcesOf("render03").find("host.gpus"), std::string::npos);

    VnStringHash vars;
    // The value comes first and the key second, so this sets SHOW_ROOT to /mnt/show.
    vars.set(new VnString("/mnt/show"), VnString("SHOW_ROOT"));
    ASSERT_TRUE(vnworkerupdatevars(vars, VnString("render04")));
    // Taken only after the last API call and held to the end of the test, because book() is read
    // directly below.
    auto lock = sim().lock();
    EXPECT_EQ(book().workerVars["render04"]["SHOW_ROOT"], "/mnt/show");
    // count() is used since indexing the map with "render01" would insert an empty entry.
    EXPECT_EQ(book().workerVars.count("render01"), 0u);
}

TEST_F(WorkerAddressesTest, AWorkerThatIsGoneAnswersWithAnError) {
    beAdmin();
    VnStringList names;
    names.push(new VnString("render02"));
    ASSERT_TRUE(vnworkerdelete(names));
    VnHost host;
    EXPECT_FALSE(vnworkerinfo(VnString("render02"), host));
    // The neighbouring worker must still answer, which shows that the failure above comes from the
    // deletion and not from a farm that stopped serving.
    EXPECT_TRUE(vnworkerinfo(VnString("render03"), host));
    EXPECT_EQ(host.name().str(), "render03");
}

class SharedWorkerPortTest : public CommandFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        // The base options are applied first so that the override below is not undone by them.
        CommandFarmTest::configure(o);
        o.workerAddresses = 0;  // every worker on the shared address
    }
};

TEST_F(SharedWorkerPortTest, WithoutOwnAddressesTheFirstWorkerAnswers) {
    resolveWorkersToFarm();
    EXPECT_EQ(sim().workerAddress(VnString("render03")).stringvalue().str(), "127.0.0.1");
    VnHost host;
    ASSERT_TRUE(vnworkerinfo(VnString("render03"), host));
    EXPECT_EQ(host.name().str(), "render01");
}

// A farm whose workers are named by their own addresses (the demo farm of
// scripts/run) is reached by those names alone: no resolver, no name
// service.
class AddressNamedWorkersTest : public CommandFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        CommandFarmTest::configure(o);
        o.state.workersNamedByAddress = true;
    }
};

TEST_F(AddressNamedWorkersTest, EachWorkerAnswersAtTheAddressItIsNamedBy) {
    for (const char* name : {"127.0.1.2", "127.0.1.4"}) {
        SCOPED_TRACE(name);
        VnString mac;
        {
            auto lock = sim().lock();
            const VnHost* h = sim().state().findHost(VnString(name));
            // This has to be a fatal check, since the lines after it dereference the pointer.
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->address().stringvalue().str(), name);
            mac = h->macaddress().value();
        }
        VnString out;
        ASSERT_TRUE(vnworkerping(VnString(name), out));
        // Only the start of the reply is compared: the worker's name, which here is also its
        // address, followed by its MAC address.
        EXPECT_EQ(out.str().rfind(std::string(name) + " " + mac.str(), 0), 0u) << out.str();
        VnConfig config;
        ASSERT_TRUE(vnworkerconfig(VnString(name), config));
        EXPECT_EQ(config.name().str(), name);
    }
}

}  // namespace
