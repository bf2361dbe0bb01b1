#pragma once

// A simulated farm for one test: started in-process on free 127.0.0.1
// ports before the test, served from its own background thread, stopped
// (within the connection time-out) after it.
//
//   class JobsTest : public FarmSimFixture {
//       void configure(FarmSimOptions& o) override { o.state.jobs = 50; }
//   };
//   TEST_F(JobsTest, ...) { ... sim().supervisorPort() ... }

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "core/VnAddress.h"
#include "core/VnConnection.h"
#include "core/VnMessage.h"
#include "core/VnTime.h"
#include "farmsim/FarmSim.h"

// The options every test farm starts from: free ports, a fixed clock
// (2026-01-01 00:00:00 UTC in farm seconds) so that records and logs are
// the same on every run, short connection waits, a small farm.
inline FarmSimOptions farmSimTestOptions() {
    FarmSimOptions o;
    o.supervisorPort = 0;
    o.subPort = 0;
    o.workerPort = 0;
    o.connectionTimeout = 2000;
    o.state.startTime = static_cast<int>(1767225600 - VnTime::kEpoch);
    o.state.seed = 1;
    o.state.jobs = 12;
    o.state.instances = 2;
    o.state.workItems = 5;
    o.state.workers = 4;
    return o;
}

// Every host name is the farm's loopback address: worker names such as
// "render01" reach the farm's worker port, and no name server is asked.
// One request straight through the transport to a farm port on loopback
// (kind VnConnection::kTcp or kUdp) and the first reply back, within the
// time-out; false when nothing readable came back.
inline bool farmSimExchange(int port, int kind, VnMessage& request, VnMessage& reply,
                            int timeoutMs) {
    VnConnection c(VnString("127.0.0.1"), port, kind, timeoutMs);
    request.pack();
    // A datagram socket has no connection to be active.
    const bool connected = kind != VnConnection::kTcp || c.active();
    if (!connected || c.send(request.packContents(), request.packSize()) <= 0) {
        return false;
    }
    int len = 0;
    char* buf = c.receive(len);
    if (!buf) {
        return false;
    }
    const int r = reply.unpack(buf, len);
    delete[] buf;
    return r == 0;
}

inline VnAddress farmSimLoopbackResolver(const VnString&) {
    return VnAddress(VnString("127.0.0.1"));
}

// The farm whose workers farmSimWorkerResolver names (the running test's).
inline std::atomic<FarmSim*>& farmSimResolvingFarm() {
    static std::atomic<FarmSim*> farm{nullptr};
    return farm;
}

// Every worker name of the farm is that worker's own address (127.0.1.x,
// where the farm's worker port also listens), so a worker request reaches
// the worker it names; any other name is the farm's loopback address.
inline VnAddress farmSimWorkerResolver(const VnString& name) {
    FarmSim* farm = farmSimResolvingFarm();
    const VnAddress a = farm != nullptr ? farm->workerAddress(name) : VnAddress();
    return a.value() != 0 ? a : VnAddress(VnString("127.0.0.1"));
}

// Starts on construction, stops on destruction; for tests that need a
// farm without deriving from the fixture (or two farms).
class FarmSimRunner {
public:
    explicit FarmSimRunner(const FarmSimOptions& o = farmSimTestOptions()) : sim_(new FarmSim(o)) {
        started_ = sim_->start();
    }
    ~FarmSimRunner() { sim_->stop(); }
    FarmSimRunner(const FarmSimRunner&) = delete;
    FarmSimRunner& operator=(const FarmSimRunner&) = delete;

    bool started() const { return started_; }
    FarmSim& sim() { return *sim_; }
    FarmSim* operator->() { return sim_.get(); }

private:
    std::unique_ptr<FarmSim> sim_;
    bool started_ = false;
};

class FarmSimFixture : public ::testing::Test {
protected:
    // Changes the options before the farm starts (folder() exists already).
    virtual void configure(FarmSimOptions&) {}

    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty())
            << "no temporary folder below " << vntest::TempFolder::base();
        FarmSimOptions o = farmSimTestOptions();
        configure(o);
        sim_.reset(new FarmSim(o));
        ASSERT_TRUE(sim_->start()) << sim_->error();
    }

    void TearDown() override {
        if (resolving_) {
            VnConnection::resolver(nullptr);
            farmSimResolvingFarm() = nullptr;
        }
        if (sim_) {
            sim_->stop();
        }
    }

    FarmSim& sim() { return *sim_; }
    // Host names resolve to the farm for the rest of the test.
    void resolveHostsToFarm() {
        VnConnection::resolver(&farmSimLoopbackResolver);
        resolving_ = true;
    }
    // Worker names resolve to the workers' own addresses on this farm, so
    // each worker request is answered by the worker it names.
    void resolveWorkersToFarm() {
        farmSimResolvingFarm() = sim_.get();
        VnConnection::resolver(&farmSimWorkerResolver);
        resolving_ = true;
    }
    // A temporary folder of this test (removed afterwards).
    const std::string& folder() const { return folder_.path(); }
    int supervisorPort() const { return sim_->supervisorPort(); }
    int subPort() const { return sim_->subPort(); }
    int workerPort() const { return sim_->workerPort(); }

private:
    vntest::TempFolder folder_{"farmsim"};
    std::unique_ptr<FarmSim> sim_;
    bool resolving_ = false;
};
