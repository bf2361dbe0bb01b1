// Orders to workers. Through the supervisor: shut down, reboot, lock and
// queue orders select workers by the order's filters ("name", "address" as a
// signed 32-bit number, "macaddress"); worker records are removed and
// restored; the farm's resource table is changed and read. At a worker: its
// resources, properties and variables are changed. Only farm administrators
// may give these orders; others are refused (tag 3). Peers of protocol
// version 529 or lower get the reached host names as a bare list.
//
// Requests at the worker port act on the worker they were sent to (its own
// address; the shared address speaks for the first worker).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "api/VnApi.h"
#include "api/VnFilter.h"
#include "api/VnOrder.h"
#include "api/VnResult.h"
#include "core/VnHostnameList.h"
#include "core/VnMessage.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/CommandFarm.h"
#include "model/VnHost.h"
#include "model/VnPropertyList.h"
#include "model/VnResource.h"
#include "model/VnResourceList.h"
#include "model/VnState.h"

namespace {

constexpr int kMessageInvalid = 3055;
constexpr int kNoSuchHost = 3061;

// Records the request and refuses it unless its sender administers the
// farm; true when refused.
bool refuse(FarmSim& sim, const VnMessage& request, VnMessage& reply) {
    CommandFarm& book = sim.ext<CommandFarm>();
    if (request.content() != nullptr) {
        book.record(request.tag(), *request.content());
    }
    if (book.isAdmin(request.user())) {
        return false;
    }
    reply.tag(VnMessage::kRefused);
    return true;
}

void invalid(FarmSim& sim, VnMessage& reply) {
    sim.errorReply(reply, VnError(kMessageInvalid));
}

bool hostMatches(const VnFilter& filter, const VnHost& host) {
    const std::string name = filter.name().str();
    std::string have;
    if (name == "name") {
        have = host.name().str();
    } else if (name == "address") {
        have = std::to_string(static_cast<int>(host.address().value()));
    } else if (name == "macaddress") {
        have = host.macaddress().value().str();
    } else {
        return false;
    }
    return _farmsim_filter_holds(filter, have);
}

// The indices a lock text locks: each "host.processor_<n>=1" entry (an
// entry "=0" unlocks <n>, any other entry is no processor's).
std::set<int> lockedProcessors(const std::string& lock) {
    std::set<int> locked;
    static const std::string lead = "host.processor_";
    std::size_t from = 0;
    while (from <= lock.size()) {
        std::size_t end = lock.find(',', from);
        if (end == std::string::npos) {
            end = lock.size();
        }
        const std::string entry = lock.substr(from, end - from);
        from = end + 1;
        const std::size_t equals = entry.find('=');
        if (entry.compare(0, lead.size(), lead) != 0 || equals == std::string::npos ||
            entry.substr(equals + 1) != "1") {
            continue;
        }
        const std::string digits = entry.substr(lead.size(), equals - lead.size());
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        locked.insert(std::stoi(digits));
    }
    return locked;
}

// A lock order as a supervisor carries it out: the worker keeps the lock
// text, and the slots the text locks (slot n by "host.processor_<n>=1") are
// no longer offered. "host.processors" counts the job slots offered, so its
// total is the worker's unlocked processors: a worker with every slot
// locked reads "used/0". "host.cores" stays the machine's count of cores,
// the count a lock text names its slots by, and its locked cores count as
// taken. A later lock text replaces the earlier one; one that locks nothing
// gives the worker back every slot.
void lockSlots(FarmSim& sim, const VnOrder& order, VnHost& host) {
    host.locks(order.lock());
    VnResourceList resources;
    resources.revert(host.resources());
    VnResource* processors = nullptr;
    VnResource* cores = nullptr;
    for (int i = 0; i < resources.length(); ++i) {
        VnResource* r = resources.get(i);
        if (r != nullptr && r->resname() == VnString("host.processors")) {
            processors = r;
        } else if (r != nullptr && r->resname() == VnString("host.cores")) {
            cores = r;
        }
    }
    // The processors' total and the cores taken before the first lock.
    auto& unlocked = sim.ext<CommandFarm>().unlockedSlots;
    auto it = unlocked.find(host.name().str());
    if (it == unlocked.end()) {
        it = unlocked
                 .emplace(host.name().str(),
                          std::make_pair(processors != nullptr ? processors->total() : 0,
                                         cores != nullptr ? cores->used() : 0))
                 .first;
    }
    const std::set<int> locked = lockedProcessors(order.lock().str());
    const auto lockedBelow = [&locked](int total) {
        int count = 0;
        for (const int n : locked) {
            count += n < total ? 1 : 0;
        }
        return count;
    };
    if (processors != nullptr) {
        processors->total(it->second.first - lockedBelow(it->second.first));
    }
    if (cores != nullptr) {
        cores->used(std::min(cores->total(), it->second.second + lockedBelow(cores->total())));
    }
    host.resources(resources.convert());
}

void applyOrder(FarmSim& sim, int tag, const VnOrder& order, VnHost& host) {
    switch (tag) {
        case kVnWorkerShutdown:
            sim.state().stopInstancesOn(host.name());
            host.state(VnState(VnState::kDown));
            host.reason(VnString("shut down by order"));
            break;
        case kVnWorkerReboot:
            sim.state().stopInstancesOn(host.name());
            host.state(VnState(VnState::kRegistering));
            host.reason(VnString("rebooting by order"));
            break;
        case kVnWorkerLock:
            lockSlots(sim, order, host);
            break;
        case kVnWorkerQueue:
            host.requeue(host.requeue() + 1);
            break;
        default:
            break;
    }
    host.lastupdate(sim.state().now());
}

void order(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    if (refuse(sim, request, reply)) {
        return;
    }
    VnOrder* o = _vn_content_as<VnOrder>(request);
    if (o == nullptr) {
        invalid(sim, reply);
        return;
    }
    auto* result = new VnResult();
    VnHostList& hosts = sim.state().hosts();
    for (int i = 0; i < hosts.length(); ++i) {
        VnHost* host = hosts.get(i);
        bool all = o->filters().length() > 0;
        for (int f = 0; f < o->filters().length() && all; ++f) {
            all = hostMatches(*o->filters().get(f), *host);
        }
        if (all) {
            applyOrder(sim, request.tag(), *o, *host);
            result->hostnames().push(new VnHostname(host->name()));
        }
    }
    if (result->hostnames().length() == 0) {
        auto* fault = new VnFault();
        fault->error().value(kNoSuchHost);
        result->faults().push(fault);
    }
    if (sim.oldForms() && request.tag() != kVnWorkerQueue) {
        auto* names = new VnHostnameList();
        _vn_move_records(result->hostnames(), *names);
        delete result;
        reply.content(names);
        return;
    }
    reply.content(result);
}

// The worker names an administrator's request carries; null once the reply
// refuses a non-administrator or reports a request without a name list.
VnStringList* adminNames(FarmSim& sim, VnMessage& request, VnMessage& reply) {
    if (refuse(sim, request, reply)) {
        return nullptr;
    }
    VnStringList* names = _vn_content_as<VnStringList>(request);
    if (names == nullptr) {
        invalid(sim, reply);
    }
    return names;
}

void deleteWorkers(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    VnStringList* names = adminNames(sim, request, reply);
    if (names == nullptr) {
        return;
    }
    CommandFarm& book = sim.ext<CommandFarm>();
    auto* result = new VnResult();
    VnHostList& hosts = sim.state().hosts();
    for (int n = 0; n < names->length(); ++n) {
        for (int i = 0; i < hosts.length(); ++i) {
            if (hosts.get(i)->name() == *names->get(n)) {
                VnHost* host = hosts.remove(i);
                result->hostnames().push(new VnHostname(host->name()));
                book.deleted[host->name().str()].reset(host);
                break;
            }
        }
    }
    reply.content(result);
}

void undeleteWorkers(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    VnStringList* names = adminNames(sim, request, reply);
    if (names == nullptr) {
        return;
    }
    CommandFarm& book = sim.ext<CommandFarm>();
    auto* result = new VnResult();
    for (int n = 0; n < names->length(); ++n) {
        const auto it = book.deleted.find(names->get(n)->str());
        if (it != book.deleted.end()) {
            result->hostnames().push(new VnHostname(it->second->name()));
            sim.state().hosts().push(it->second.release());
            book.deleted.erase(it);
        }
    }
    reply.content(result);
}

// Replaces or adds each resource of from in to, matched by class and name.
template <typename List>
void merge(List& to, const List& from) {
    for (int i = 0; i < from.length(); ++i) {
        const auto* item = from.get(i);
        bool found = false;
        for (int k = 0; k < to.length() && !found; ++k) {
            if (to.get(k)->resname() == item->resname()) {
                to.get(k)->copy(*item);
                found = true;
            }
        }
        if (!found) {
            auto* copy = new typename std::remove_const<
                typename std::remove_pointer<decltype(item)>::type>::type();
            copy->copy(*item);
            to.push(copy);
        }
    }
}

template <typename List>
void dropNamed(List& list, const VnStringList& names) {
    for (int n = 0; n < names.length(); ++n) {
        for (int k = list.length() - 1; k >= 0; --k) {
            if (list.get(k)->resname() == *names.get(n) || list.get(k)->name() == *names.get(n)) {
                delete list.remove(k);
            }
        }
    }
}

void updateResourceTable(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    if (refuse(sim, request, reply)) {
        return;
    }
    VnResourceList* resources = _vn_content_as<VnResourceList>(request);
    if (resources == nullptr) {
        invalid(sim, reply);
        return;
    }
    merge(sim.ext<CommandFarm>().resources, *resources);
}

void resourceTable(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    auto* copy = new VnResourceList();
    copy->copy(sim.ext<CommandFarm>().resources);
    reply.content(copy);
}

// Changes one text list of the worker the request was sent to (its
// resources or its properties): an update merges the sent list into it,
// any other tag drops the named entries.
template <typename List>
void changeWorkerList(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer,
                      int updateTag, const VnString& (VnHost::*get)() const,
                      void (VnHost::*set)(const VnString&)) {
    if (refuse(sim, request, reply)) {
        return;
    }
    VnHost* host = sim.workerOf(peer);
    List current;
    if (host != nullptr) {
        current.revert((host->*get)());
    }
    if (request.tag() == updateTag) {
        List* update = _vn_content_as<List>(request);
        if (update == nullptr) {
            invalid(sim, reply);
            return;
        }
        merge(current, *update);
    } else {
        VnStringList* names = _vn_content_as<VnStringList>(request);
        if (names == nullptr) {
            invalid(sim, reply);
            return;
        }
        dropNamed(current, *names);
    }
    if (host != nullptr) {
        (host->*set)(current.convert());
        host->lastupdate(sim.state().now());
    }
}

void workerResources(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    changeWorkerList<VnResourceList>(sim, request, reply, peer, kVnWorkerUpdateResources,
                                     &VnHost::resources, &VnHost::resources);
}

void workerProperties(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    changeWorkerList<VnPropertyList>(sim, request, reply, peer, kVnWorkerUpdateProperties,
                                     &VnHost::properties, &VnHost::properties);
}

void workerVars(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    CommandFarm& book = sim.ext<CommandFarm>();
    if (request.content() != nullptr) {
        book.record(request.tag(), *request.content());
    }
    VnStringHash* vars = _vn_content_as<VnStringHash>(request);
    VnHost* host = sim.workerOf(peer);
    if (vars == nullptr || host == nullptr) {
        invalid(sim, reply);
        return;
    }
    std::map<std::string, std::string>& mine = book.workerVars[host->name().str()];
    for (int s = 0; s < vars->slotCount(); ++s) {
        const VnString* key = vars->keyAt(s);
        const VnString* value = vars->valueAt(s);
        if (key != nullptr) {
            mine[key->str()] = value != nullptr ? value->str() : std::string();
        }
    }
}

}  // namespace

FARMSIM_HANDLER(kVnWorkerShutdown, order)
FARMSIM_HANDLER(kVnWorkerReboot, order)
FARMSIM_HANDLER(kVnWorkerLock, order)
FARMSIM_HANDLER(kVnWorkerQueue, order)
FARMSIM_HANDLER(kVnWorkerDelete, deleteWorkers)
FARMSIM_HANDLER(kVnWorkerUndelete, undeleteWorkers)
FARMSIM_HANDLER(kVnUpdateResource, updateResourceTable)
FARMSIM_HANDLER(kVnResource, resourceTable)
FARMSIM_WORKER_HANDLER(kVnDeleteWorkerProperties, workerProperties)
FARMSIM_WORKER_HANDLER(kVnWorkerUpdateProperties, workerProperties)
FARMSIM_WORKER_HANDLER(kVnDeleteWorkerResources, workerResources)
FARMSIM_WORKER_HANDLER(kVnWorkerUpdateResources, workerResources)
FARMSIM_WORKER_HANDLER(kVnWorkerUpdateVars, workerVars)
