#pragma once

#include <string>
#include <vector>

#include "core/VnAddress.h"

class FarmSim;
class VnMessage;

// Who sent a request and where it arrived.
struct FarmSimPeer {
    // The farm's listening sides; a handler registers for one or more.
    enum Side { kSupervisor = 1, kSubSupervisor = 2, kWorker = 4 };

    int side = kSupervisor;
    bool udp = false;
    VnAddress address;  // the sender
    int port = 0;       // the sender's port
    int localPort = 0;  // the farm port the request came in on
    // The farm address the request was sent to: a worker's own address
    // names the worker it is for (FarmSim::workerOf).
    VnAddress localAddress;
};

// A request handler. The reply arrives with tag 1 (acknowledged), no content
// and the farm's protocol version; the handler sets its tag and content (the
// reply owns the content). Tag FarmSim::kNoReply sends nothing back, for
// one-way messages. Handlers run with the farm's state lock held.
using FarmSimHandlerFn = void (*)(FarmSim& sim, VnMessage& request, VnMessage& reply,
                                  const FarmSimPeer& peer);

// The process-wide table from request tag and side to handler, filled before
// main() by the FARMSIM_HANDLER lines of the handler files.
class FarmSimRegistry {
public:
    struct Entry {
        int tag;
        int sides;
        FarmSimHandlerFn fn;
        const char* name;
    };

    // Adds a handler; a second handler for a tag and side already taken is
    // refused (kept in duplicates() so that a test can name the clash).
    static bool add(int tag, FarmSimHandlerFn fn, int sides, const char* name);
    // The handler of a tag on a side; null when there is none.
    static FarmSimHandlerFn find(int tag, int side);
    static std::vector<Entry> entries();
    // "tag/side name" for every refused registration.
    static std::vector<std::string> duplicates();
};

#define FARMSIM_CAT2(a, b) a##b
#define FARMSIM_CAT(a, b) FARMSIM_CAT2(a, b)

// Registers fn for a request tag on the given sides (a FarmSimPeer::Side mask).
#define FARMSIM_HANDLER_ON(tag, fn, sides)                                                     \
    namespace {                                                                                \
    const bool FARMSIM_CAT(farmsimRegistered_, __LINE__) = FarmSimRegistry::add((tag), (fn),   \
                                                                                (sides), #fn); \
    }

// A supervisor request (supervisor port and sub port).
#define FARMSIM_HANDLER(tag, fn) \
    FARMSIM_HANDLER_ON(tag, fn, FarmSimPeer::kSupervisor | FarmSimPeer::kSubSupervisor)

// A worker request (worker port).
#define FARMSIM_WORKER_HANDLER(tag, fn) FARMSIM_HANDLER_ON(tag, fn, FarmSimPeer::kWorker)
