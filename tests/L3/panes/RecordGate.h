#pragma once
// A gate in front of the simulated farm's answers to job records, shared by
// the panes' tests: while it is held, each request is counted and waits (at
// most 10 s) before the farm's own handler answers it.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "farmsim/FarmSimRegistry.h"

namespace panetest {

// The supervisor's answers to job records.
constexpr int kJobInfoTag = 100;

struct RecordGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    int arrived = 0;
};

inline RecordGate& recordGate() {
    static RecordGate gate;
    return gate;
}

inline void gatedJobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply,
                         const FarmSimPeer& peer) {
    RecordGate& gate = recordGate();
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ++gate.arrived;
        gate.changed.notify_all();
        gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !gate.held; });
    }
    FarmSimRegistry::find(kJobInfoTag, FarmSimPeer::kSupervisor)(sim, request, reply, peer);
}

}  // namespace panetest
