// Submission: new jobs (tags 200 and 232), graphs of dependent jobs and
// posts (tag 1100, told apart by their content), callbacks (tag 801), and
// farm variables (tags 900 to 902; host and scoped variables also at the
// worker). Jobs join the farm with new ids and go through the farm's life
// like the seeded ones; the reply carries the supervisor's own records of
// them. Nobody may submit in another user's name unless a farm
// administrator; passwords stay with the supervisor and never come back.
#include <string>
#include <tuple>
#include <vector>

#include "api/VnApi.h"
#include "core/VnError.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/CommandFarm.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnCallbackList.h"
#include "model/VnJob.h"
#include "model/VnJobGraph.h"
#include "model/VnJobList.h"
#include "model/VnJobNode.h"
#include "model/VnPostList.h"
#include "model/VnVariable.h"
#include "model/VnVariableId.h"

namespace {

constexpr int kMessageInvalid = 3055;
constexpr int kNoJobs = 3056;
constexpr int kNotAccepting = 3057;
constexpr int kNoAuthorization = 3058;
constexpr int kNoPassword = 3059;
constexpr int kNoSuchJob = 3063;

void record(FarmSim& sim, const VnMessage& request) {
    if (request.content() != nullptr) {
        sim.ext<CommandFarm>().record(request.tag(), *request.content());
    }
}

// A job may be submitted by its own user or by an administrator; a job
// without a user is the sender's.
bool maySubmit(FarmSim& sim, const VnMessage& request, VnJob& job) {
    if (job.user().length() == 0) {
        job.user(request.user());
    }
    return job.user() == request.user() || sim.ext<CommandFarm>().isAdmin(request.user());
}

// Adds a copy of the job to the farm; returns the farm's record.
VnJob* addToFarm(FarmSim& sim, const VnJob& job) {
    VnJob* copy = new VnJob(job);
    sim.state().addJob(copy);
    return copy;
}

// The supervisor's record as it goes back: everything but the password.
VnJob* answerCopy(const VnJob& job) {
    VnJob* copy = new VnJob(job);
    copy->password(VnString());
    return copy;
}

// The supervisor's modes: reject_submit turns every submission away,
// enforce_password every job that comes without its password. True when
// the reply has been set to the refusal.
bool refusedByMode(FarmSim& sim, VnJob* const* jobs, int count, VnMessage& reply) {
    const int mode = sim.ext<FarmBook>().mode;
    if (mode & FarmBook::kRejectSubmit) {
        sim.errorReply(reply, VnError(kNotAccepting));
        return true;
    }
    if (mode & FarmBook::kEnforcePassword) {
        for (int i = 0; i < count; ++i) {
            if (jobs[i] != nullptr && jobs[i]->password().length() == 0) {
                sim.errorReply(reply, VnError(kNoPassword));
                return true;
            }
        }
    }
    return false;
}

void submit(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    record(sim, request);
    VnJobList* jobs = _vn_content_as<VnJobList>(request);
    if (jobs == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    if (jobs->length() == 0) {
        sim.errorReply(reply, VnError(kNoJobs));
        return;
    }
    std::vector<VnJob*> all;
    for (int i = 0; i < jobs->length(); ++i) {
        if (!maySubmit(sim, request, *jobs->get(i))) {
            sim.errorReply(reply, VnError(kNoAuthorization));
            return;
        }
        all.push_back(jobs->get(i));
    }
    if (refusedByMode(sim, all.data(), static_cast<int>(all.size()), reply)) {
        return;
    }
    auto* accepted = new VnJobList();
    for (int i = 0; i < jobs->length(); ++i) {
        accepted->push(answerCopy(*addToFarm(sim, *jobs->get(i))));
    }
    reply.content(accepted);
}

// Tag 1100 carries a job graph or posts. A post that names a port and
// triggers is a client waiting for those events: it becomes a listener.
void graphOrPosts(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    record(sim, request);
    if (const VnPostList* posts = _vn_content_as<VnPostList>(request)) {
        sim.ext<FarmBook>().listen(*posts, peer);
        return;  // a plain acknowledgement
    }
    VnJobGraph* graph = _vn_content_as<VnJobGraph>(request);
    if (graph == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    std::vector<VnJob*> all;
    for (int i = 0; i < graph->jobs().length(); ++i) {
        if (!maySubmit(sim, request, graph->jobs().get(i)->job())) {
            sim.errorReply(reply, VnError(kNoAuthorization));
            return;
        }
        all.push_back(&graph->jobs().get(i)->job());
    }
    if (refusedByMode(sim, all.data(), static_cast<int>(all.size()), reply)) {
        return;
    }
    // The supervisor compiles the graph: each node's job completed from the
    // graph's settings, a job that others must finish first waiting for
    // them (its instances start blocked and it names them as dependency).
    VnJobList compiled;
    graph->compile(compiled);
    auto* back = new VnJobGraph(*graph);
    for (int i = 0; i < back->jobs().length() && i < compiled.length(); ++i) {
        VnJob& job = back->jobs().get(i)->job();
        const VnJob* added = addToFarm(sim, *compiled.get(i));
        job.id(added->id());
        job.dependency(added->dependency());
        job.password(VnString());
    }
    reply.content(back);
}

void submitCallbacks(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    record(sim, request);
    VnCallbackList* callbacks = _vn_content_as<VnCallbackList>(request);
    if (callbacks == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    CommandFarm& book = sim.ext<CommandFarm>();
    for (int i = 0; i < callbacks->length(); ++i) {
        VnJob* job = sim.state().findJob(callbacks->get(i)->pid());
        if (job == nullptr) {
            sim.errorReply(reply, VnError(kNoSuchJob));
            return;
        }
        if (!book.mayTouch(sim, request.user(), *job)) {
            sim.errorReply(reply, VnError(kNoAuthorization));
            return;
        }
    }
    auto* added = new VnCallbackList();
    for (int i = 0; i < callbacks->length(); ++i) {
        const VnCallback* cb = callbacks->get(i);
        VnJob* job = sim.state().findJob(cb->pid());
        int next = 0;
        for (int k = 0; k < job->callbacks().length(); ++k) {
            next = std::max(next, job->callbacks().get(k)->id() + 1);
        }
        auto* mine = new VnCallback(*cb);
        mine->id(next);
        if (mine->user().length() == 0) {
            mine->user(request.user());
        }
        job->callbacks().push(mine);
        job->lastupdate(sim.state().now());
        added->push(new VnCallback(*mine));
    }
    reply.content(added);
}

using VariableKey = std::tuple<int, int, std::string>;

VariableKey keyOf(int cls, int pid, const VnString& name) {
    return VariableKey(cls, pid, name.str());
}

void setVariable(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    record(sim, request);
    VnVariable* v = _vn_content_as<VnVariable>(request);
    if (v == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    auto* stored = new VnVariable(*v);
    stored->lastupdate(sim.state().now());
    sim.ext<CommandFarm>().variables[keyOf(v->cls(), v->pid(), v->name())].reset(stored);
}

void getVariable(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    record(sim, request);
    VnVariableId* id = _vn_content_as<VnVariableId>(request);
    if (id == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    auto& vars = sim.ext<CommandFarm>().variables;
    const auto it = vars.find(keyOf(id->cls(), id->pid(), id->name()));
    if (it != vars.end()) {
        reply.content(new VnVariable(*it->second));
    }
}

void deleteVariable(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    record(sim, request);
    VnVariableId* id = _vn_content_as<VnVariableId>(request);
    if (id == nullptr) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    sim.ext<CommandFarm>().variables.erase(keyOf(id->cls(), id->pid(), id->name()));
}

}  // namespace

FARMSIM_HANDLER(kVnSubmit, submit)
FARMSIM_HANDLER(kVnSubmitFlagged, submit)
FARMSIM_HANDLER(kVnSubmitGraph, graphOrPosts)
FARMSIM_HANDLER(kVnSubmitCallback, submitCallbacks)
FARMSIM_HANDLER(kVnGetVariable, getVariable)
FARMSIM_HANDLER(kVnSetVariable, setVariable)
FARMSIM_HANDLER(kVnDeleteVariable, deleteVariable)
FARMSIM_WORKER_HANDLER(kVnGetVariable, getVariable)
FARMSIM_WORKER_HANDLER(kVnSetVariable, setVariable)
