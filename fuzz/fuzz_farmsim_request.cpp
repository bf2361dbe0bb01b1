// The simulated farm's request handling: the input is a request message as
// a client would send it (the first byte picks the side it arrives on); it
// is unpacked, handled and the reply packed, as a serving thread does.
// Nothing may crash, hang or take memory out of proportion to the input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/VnDebug.h"
#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"

namespace {

std::unique_ptr<FarmSim> gSim;
int gRuns = 0;

FarmSim& farm() {
    // A fresh small farm now and then: requests change its state.
    if (!gSim || ++gRuns % 2000 == 0) {
        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = 0;
        o.workerPort = 0;
        o.state.seed = 1;
        o.state.jobs = 4;
        o.state.instances = 2;
        o.state.workItems = 3;
        o.state.workers = 2;
        gSim.reset(new FarmSim(o));
    }
    return *gSim;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn_debug_filename(VnString("/dev/null"), 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    static const int kSides[] = {FarmSimPeer::kSupervisor, FarmSimPeer::kSubSupervisor,
                                 FarmSimPeer::kWorker};
    FarmSimPeer peer;
    peer.side = kSides[data[0] % 3];
    VnMessage request;
    if (request.unpack(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1)) != 0) {
        return 0;
    }
    VnMessage reply;
    try {
        farm().dispatch(request, reply, peer);
        FarmSim::packReply(reply);
    } catch (const std::bad_alloc&) {
        // The serving thread turns this into a closed connection.
    }
    return 0;
}
