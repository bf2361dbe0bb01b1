// Configuration: the supervisor's own and a worker's, and worker
// configurations that an administrator sends to the supervisor.
#include "config/VnConfig.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnHost.h"

namespace {

void supervisorConfig(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnConfig* config = new VnConfig();
    config->copy(sim.ext<FarmBook>().supervisorConfig);
    reply.content(config);
}

// The configuration of the worker the request was sent to.
void workerConfig(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer& peer) {
    const VnHost* host = sim.workerOf(peer);
    const std::string name = host != nullptr ? host->name().value() : "worker";
    VnConfig* config = new VnConfig();
    config->copy(sim.ext<FarmBook>().workerConfig(name));
    reply.content(config);
}

void sendWorkerConfig(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    if (book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    // The client sends a hash of sections by worker; code 51 arrives as the
    // list of those sections, each named after its worker.
    const VnConfigList* configs = request.contenttype() == VnConfigList::kType
                                      ? dynamic_cast<const VnConfigList*>(request.content())
                                      : nullptr;
    if (configs == nullptr || configs->length() == 0) {
        sim.errorReply(reply, "no worker configuration sent");
        return;
    }
    for (int i = 0; i < configs->length(); ++i) {
        const VnConfig* config = configs->get(i);
        if (config == nullptr || sim.state().findHost(config->name()) == nullptr) {
            sim.errorReply(reply, "unknown worker in configuration");
            return;
        }
    }
    for (int i = 0; i < configs->length(); ++i) {
        const VnConfig* config = configs->get(i);
        book.workerConfig(config->name().value()).inherit(*config);
    }
}

}  // namespace

FARMSIM_HANDLER(kVnConfig, supervisorConfig)
FARMSIM_WORKER_HANDLER(kVnConfig, workerConfig)
FARMSIM_HANDLER(kVnSendWorkerConfig, sendWorkerConfig)
