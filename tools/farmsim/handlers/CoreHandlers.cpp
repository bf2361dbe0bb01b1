// What every conversation needs first: pings, finding the supervisor,
// joining its farm domain and the farm clock.
#include "core/VnDomain.h"
#include "core/VnIntro.h"
#include "core/VnMessage.h"
#include "core/VnOldError.h"
#include "core/VnTags.h"
#include "core/VnTime.h"
#include "farmsim/FarmSim.h"
#include "model/VnHost.h"

namespace {

// A ping answer in the farm's ping form: the introduction record, the same
// description as a bare text (older peers), or nothing (peers before 3.0).
void introduce(FarmSim& sim, VnMessage& reply, const VnString& text) {
    switch (sim.pingForm()) {
        case FarmSim::kPingText:
            reply.content(new VnOldError(text));
            break;
        case FarmSim::kPingBlank:
            break;
        case FarmSim::kPingIntro:
            reply.content(new VnIntro(text));
            break;
    }
}

// Every introduction starts with the release, the build and the operating
// system; clients read those three words, and more than ten words in all
// (with the address and MAC address in front) mark a current peer.
VnString introduction(FarmSim& sim, const char* role) {
    VnString text(sim.version());
    text += ' ';
    text += sim.options().build;
    text += ' ';
    text += sim.options().os;
    text += " farmsim ";
    text += role;
    text += " - domain ";
    text += sim.options().domain;
    return text;
}

// The introduction a supervisor gives of itself.
void supervisorPing(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnString text = introduction(sim, "supervisor");
    text += " - jobs ";
    text += sim.state().jobs().length();
    text += " - workers ";
    text += sim.state().hosts().length();
    introduce(sim, reply, text);
}

void workerPing(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer& peer) {
    VnString text = introduction(sim, "worker");
    const VnHost* host = sim.workerOf(peer);
    text += " - host ";
    text += host != nullptr ? host->name() : VnString("none");
    introduce(sim, reply, text);
}

bool ourDomain(FarmSim& sim, const VnString& name) {
    return sim.options().anyDomain || name == sim.options().domain;
}

// Discovery: a supervisor answers the broadcast of its own farm domain with
// that domain; other farms' broadcasts go unanswered.
void discovery(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnDomain* asked = request.contenttype() == VnDomain::kType
                                ? dynamic_cast<const VnDomain*>(request.content())
                                : nullptr;
    if (!asked || !ourDomain(sim, asked->value())) {
        reply.tag(FarmSim::kNoReply);
        return;
    }
    reply.content(new VnDomain(sim.options().domain, sim.options().region, 0));
}

// A host asking which farm domain it belongs to.
void joinDomain(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnDomain(sim.options().domain, sim.options().region, 0));
}

// The farm clock, for the clients' clock synchronisation.
void timeQuery(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnTime(sim.state().clock()));
}

}  // namespace

FARMSIM_HANDLER(kVnPing, supervisorPing)
FARMSIM_WORKER_HANDLER(kVnPing, workerPing)
FARMSIM_HANDLER(kVnDiscovery, discovery)
FARMSIM_HANDLER(kVnJoinDomain, joinDomain)
FARMSIM_HANDLER(kVnTime, timeQuery)
