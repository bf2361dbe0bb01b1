// Commands on existing jobs, work items and callbacks: the supervisor picks
// the targets (job, work and callback ids, filters, groups), checks that the
// sender may act on each job (its owner or a farm administrator), applies
// the action to the farm and answers with what it reached and what it could
// not act on. Peers of protocol version 529 or lower get the old answer: a
// bare list of the reached job or work ids.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api/VnApi.h"
#include "api/VnBumpCommand.h"
#include "api/VnCommand.h"
#include "api/VnModifyCommand.h"
#include "api/VnResult.h"
#include "core/VnError.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/CommandFarm.h"
#include "model/VnJob.h"
#include "model/VnStatus.h"

namespace {

// The first code answers a whole message that cannot be used. The other two go into single faults,
// so one bad target does not stop the rest of the command.
constexpr int kMessageInvalid = 3055;
constexpr int kNoSuchJob = 3063;
constexpr int kAccessDenied = 2054;

// One test of a filter against a job: the fields a client selects jobs by.
bool filterMatches(const VnFilter& filter, const VnJob& job) {
    // The field is turned into text and compared as text: job 42 becomes "42", so a filter value
    // of "042" does not select it.
    const std::string name = filter.name().str();
    std::string have;
    if (name == "id") {
        have = std::to_string(job.id());
    } else if (name == "user") {
        have = job.user().str();
    } else if (name == "name") {
        have = job.name().str();
    } else if (name == "label") {
        have = job.label().str();
    } else if (name == "cluster") {
        have = job.cluster().str();
    } else if (name == "status") {
        have = job.status().value().str();
    } else {
        // Left before the negation is applied, so a filter on an unknown field selects no job, not
        // even when it is negated.
        return false;
    }
    return _farmsim_filter_holds(filter, have);
}

// Jobs that the command's filters and groups select (every filter must
// hold), in farm order.
void selectedByFilters(FarmSim& sim, const VnCommand& command, std::vector<int>& ids) {
    // Without this return a command that names its jobs by id alone would also select the entire
    // farm, because a job passes when there is no filter and no group to fail.
    if (command.filters().length() == 0 && command.groups().length() == 0) {
        return;
    }
    VnJobList& jobs = sim.state().jobs();
    for (int i = 0; i < jobs.length(); ++i) {
        const VnJob* job = jobs.get(i);
        bool all = true;
        for (int f = 0; f < command.filters().length() && all; ++f) {
            all = filterMatches(*command.filters().get(f), *job);
        }
        // One matching group is enough, while the filters must all hold. Groups a and b with the
        // filter user = x select the jobs of x whose cluster is a or b. The groups are compared
        // with the job's cluster field.
        if (all && command.groups().length() > 0) {
            bool inGroup = false;
            for (int g = 0; g < command.groups().length() && !inGroup; ++g) {
                inGroup = *command.groups().get(g) == job->cluster();
            }
            all = inGroup;
        }
        if (all) {
            ids.push_back(job->id());
        }
    }
}

void addFault(VnResult& result, int job, int sub, int code) {
    auto* fault = new VnFault();
    // A negative sub stands for the whole job, so the fault names the job in the same form as the
    // sender's target.
    fault->jobids().push(sub >= 0 ? new VnJobId(job, sub) : new VnJobId(job));
    fault->error().value(code);
    result.faults().push(fault);
}

// The job when it exists and the sender may act on it; otherwise a fault.
VnJob* target(FarmSim& sim, const VnMessage& request, VnResult& result, int id, int sub) {
    // Existence is tested first, because the rights check needs the job's owner. An unknown id
    // therefore gives 3063 and somebody else's job 2054. The caller only has to skip a null
    // result, as the fault is already recorded.
    VnJob* job = sim.state().findJob(id);
    if (job == nullptr) {
        addFault(result, id, sub, kNoSuchJob);
        return nullptr;
    }
    if (!sim.ext<CommandFarm>().mayTouch(sim, request.user(), *job)) {
        addFault(result, id, sub, kAccessDenied);
        return nullptr;
    }
    return job;
}

void setStatus(VnSubjob& s, int code) {
    s.status(VnStatus(code));
}

void setStatus(VnWork& w, int code) {
    w.status(VnStatus(code));
}

// Applies a job action to the whole job (sub < 0) or one instance.
void applyJobAction(FarmSim& sim, VnJob& job, int sub, int action) {
    // The two helpers differ in reach: forInstances honours sub and visits one instance or all of
    // them, while forWork walks the job's whole agenda whatever sub is. That is why the kill
    // branch calls forWork only when sub is negative.
    FarmState& state = sim.state();
    auto forInstances = [&](auto fn) {
        for (int i = 0; i < job.subjobs().length(); ++i) {
            VnSubjob* s = job.subjobs().get(i);
            if (sub < 0 || s->id() == sub) {
                fn(*s);
            }
        }
    };
    auto forWork = [&](auto fn) {
        VnWorkList& work = state.agenda(job);
        for (int i = 0; i < work.length(); ++i) {
            fn(*work.get(i));
        }
    };
    const char* what = "command";
    switch (action) {
        case kVnKill:
            what = "killed";
            // A killed instance gives its worker slot back; the frame it was
            // on dies with the whole job, or waits for another instance.
            forInstances([&](VnSubjob& s) {
                // Instances that are no longer active are passed over, so a finished one keeps its
                // status and no slot is given back twice.
                if (s.status().active()) {
                    state.stopInstance(job, s, VnStatus::kKilled,
                                       sub < 0 ? VnStatus::kKilled : VnStatus::kPending);
                }
            });
            // Only a kill of the whole job marks the remaining active work and the job itself as
            // killed. When one instance is killed, the others may still work through the agenda.
            if (sub < 0) {
                forWork([](VnWork& w) {
                    if (w.status().active())
                        setStatus(w, VnStatus::kKilled);
                });
                job.status(VnStatus(VnStatus::kKilled));
            }
            break;
        case kVnInterrupt:
        case kVnPreempt:
        case kVnMigrate:
            what = action == kVnInterrupt ? "interrupted"
                   : action == kVnPreempt ? "preempted"
                                          : "migrated";
            // The instance leaves its worker (slot given back) and waits to
            // be started again; so does the frame it was on.
            forInstances([&](VnSubjob& s) {
                // Only running instances are moved. One that is pending already waits for a
                // worker, and one that has ended must not be started again by an interrupt.
                if (s.status().running()) {
                    state.stopInstance(job, s, VnStatus::kPending, VnStatus::kPending);
                }
            });
            break;
        case kVnBlock:
            what = "blocked";
            job.status(VnStatus(VnStatus::kBlocked));
            break;
        case kVnUnblock:
            what = "unblocked";
            // A job that is not blocked stays as it is; otherwise an unblock sent to a running or
            // finished job would put it back to pending.
            if (job.status().blocked())
                job.status(VnStatus(VnStatus::kPending));
            break;
        case kVnSuspend:
            what = "suspended";
            forInstances([](VnSubjob& s) {
                // Only the status is changed and stopInstance is not called, so the instance is
                // not taken off its worker. This lets resume simply set it back to running.
                if (s.status().running())
                    setStatus(s, VnStatus::kSuspended);
            });
            if (sub < 0)
                job.status(VnStatus(VnStatus::kSuspended));
            break;
        case kVnResume:
            what = "resumed";
            forInstances([](VnSubjob& s) {
                if (s.status().suspended())
                    setStatus(s, VnStatus::kRunning);
            });
            // Tested on the job's own status, so resuming one instance of a job that was never
            // suspended as a whole does not touch the job here.
            if (job.status().suspended())
                job.status(VnStatus(VnStatus::kRunning));
            break;
        case kVnRequeue:
        case kVnReset:
            what = action == kVnRequeue ? "requeued" : "reset";
            // Everything starts again: running instances are stopped too
            // and give their slots back.
            forInstances([&](VnSubjob& s) {
                state.stopInstance(job, s, VnStatus::kPending, VnStatus::kPending);
            });
            // Runs after the instances have been stopped and has no condition, so completed work
            // is reset as well. Work that reads complete, failed and running ends as three times
            // pending.
            forWork([](VnWork& w) { setStatus(w, VnStatus::kPending); });
            job.status(VnStatus(VnStatus::kPending));
            break;
        case kVnRetry:
            what = "retried";
            forWork([](VnWork& w) {
                // Unlike requeue, this keeps what is already done. Work that reads complete,
                // failed and pending becomes complete, pending and pending, and no instance is
                // stopped.
                if (w.status().failed() || w.status().killed())
                    setStatus(w, VnStatus::kPending);
            });
            if (job.status().failed() || job.status().killed())
                job.status(VnStatus(VnStatus::kPending));
            break;
        case kVnShove:
            what = "shoved";
            break;
        case kVnRetire:
            what = "retired";
            forWork([](VnWork& w) {
                // Work that has not begun is counted as complete so that nothing new is picked up.
                // Running work keeps its status, and so does work that has failed or been killed.
                if (w.status().pending() || w.status().blocked())
                    setStatus(w, VnStatus::kComplete);
            });
            break;
        default:
            break;
    }
    // Common to all actions that arrive here. The refresh has to come after the switch, since it
    // must see the new statuses of instances and work. The history line joins the word chosen
    // above with the action's number, as in "killed by command" and then the number.
    job.lastupdate(state.now());
    state.refreshJob(job);
    VnString comment(what);
    comment += " by command ";
    comment += action;
    state.addHistory(job.id(), sub, VnString(), comment);
}

// Job commands: the reached jobs (or instances) and the faults.
void runJobCommand(FarmSim& sim, const VnMessage& request, VnCommand& command, VnResult& result,
                   void (*apply)(FarmSim&, VnJob&, int, const VnCommand&)) {
    // All targets are collected before the first one is acted on. An action may remove a job from
    // the farm's list, which would shift the entries under selectedByFilters if both ran together.
    std::vector<std::pair<int, int>> targets;
    for (int i = 0; i < command.jobids().length(); ++i) {
        const VnJobId* id = command.jobids().get(i);
        targets.emplace_back(id->id(), id->subid());
    }
    std::vector<int> filtered;
    selectedByFilters(sim, command, filtered);
    for (int id : filtered) {
        // A filter selects whole jobs, hence the sub of -1, the same value that the actions read
        // as "every instance".
        targets.emplace_back(id, -1);
    }
    std::set<std::pair<int, int>> seen;
    for (const auto& t : targets) {
        // A job that is named and also matched by a filter is handled once. Only equal pairs count
        // as duplicates: 7 as a whole and instance 0 of 7 are two targets, and both are carried
        // out in the order given.
        if (!seen.insert(t).second) {
            continue;
        }
        VnJob* job = target(sim, request, result, t.first, t.second);
        if (job == nullptr) {
            continue;
        }
        // Copied before the action runs, because a remove command takes the job away and the
        // pointer must not be read afterwards.
        const int id = job->id();
        apply(sim, *job, t.second, command);
        result.jobids().push(t.second >= 0 ? new VnJobId(id, t.second) : new VnJobId(id));
    }
}

void applyAction(FarmSim& sim, VnJob& job, int sub, const VnCommand& command) {
    // Removal is kept out of applyJobAction, which goes on to update, refresh and read the job
    // after its switch. The history line is written first, while the job is still in the farm.
    if (command.action() == kVnRemove) {
        const int id = job.id();
        sim.state().addHistory(id, -1, VnString(), VnString("removed by command 201"));
        sim.state().removeJob(id);
        return;
    }
    applyJobAction(sim, job, sub, command.action());
}

void applyBump(FarmSim& sim, VnJob& job, int, const VnCommand& command) {
    // The plain cast relies on bump(), the one caller that passes this function, having checked
    // the class of the command. The same holds for applyModify and modify().
    const auto& bump = static_cast<const VnBumpCommand&>(command);
    FarmState& state = sim.state();
    // The job itself is left out of the comparison, so sending the same bump twice does not push
    // it further. With others at 3 and 8, top gives 9 each time and bottom gives 2.
    int highest = 0;
    int lowest = 1 << 30;
    for (int i = 0; i < state.jobs().length(); ++i) {
        const VnJob* other = state.jobs().get(i);
        if (other != &job) {
            highest = std::max(highest, other->priority());
            lowest = std::min(lowest, other->priority());
        }
    }
    if (bump.direction() == VnBumpCommand::kTop) {
        job.priority(highest + 1);
    } else if (bump.direction() == VnBumpCommand::kBottom) {
        // Priorities are not taken below zero. When another job already stands at 0, the moved job
        // gets 0 too and shares the lowest place.
        job.priority(std::max(0, lowest - 1));
    }
    job.lastupdate(state.now());
    state.addHistory(job.id(), -1, VnString(), VnString("moved to the ") + bump.directionstring());
}

void applyModify(FarmSim& sim, VnJob& job, int, const VnCommand& command) {
    const auto& modify = static_cast<const VnModifyCommand&>(command);
    // This job is only a carrier of new values. Fields that it holds but that the list does not
    // name are ignored, so a sender need not fill in the rest. A field added here must use the
    // same name that clients send.
    const VnJob& values = modify.job();
    VnString changed;
    for (int i = 0; i < modify.fields().length(); ++i) {
        const std::string field = modify.fields().get(i)->value().str();
        bool known = true;
        if (field == "priority") {
            job.priority(values.priority());
        } else if (field == "name") {
            job.name(values.name());
        } else if (field == "label") {
            job.label(values.label());
        } else if (field == "cpus") {
            job.cpus(values.cpus());
        } else if (field == "hosts") {
            job.hosts(values.hosts());
        } else if (field == "omithosts") {
            job.omithosts(values.omithosts());
        } else if (field == "groups") {
            job.groups(values.groups());
        } else if (field == "omitgroups") {
            job.omitgroups(values.omitgroups());
        } else if (field == "cluster") {
            job.cluster(values.cluster());
        } else if (field == "notes") {
            job.notes(values.notes());
        } else if (field == "account") {
            job.account(values.account());
        } else if (field == "timeout") {
            job.timeout(values.timeout());
        } else if (field == "deadline") {
            job.deadline(values.deadline());
        } else if (field == "max_cpus") {
            job.max_cpus(values.max_cpus());
        } else if (field == "retrywork") {
            job.retrywork(values.retrywork());
        } else if (field == "retrywork_delay") {
            job.retrywork_delay(values.retrywork_delay());
        } else if (field == "agenda_timeout") {
            job.agenda_timeout(values.agenda_timeout());
        } else if (field == "pgrp") {
            job.pgrp(values.pgrp());
        } else if (field == "requirements") {
            job.requirements(values.requirements());
        } else if (field == "reservations") {
            job.reservations(values.reservations());
        } else if (field == "restrictions") {
            job.restrictions(values.restrictions());
        } else if (field == "hostorder") {
            job.hostorder(values.hostorder());
        } else if (field == "prod_show") {
            job.prod_show(values.prod_show());
        } else if (field == "prod_seq") {
            job.prod_seq(values.prod_seq());
        } else if (field == "prod_shot") {
            job.prod_shot(values.prod_shot());
        } else if (field == "prod_dept") {
            job.prod_dept(values.prod_dept());
        } else if (field == "prod_client") {
            job.prod_client(values.prod_client());
        } else if (field == "preflights") {
            job.preflights(values.preflights());
        } else if (field == "postflights") {
            job.postflights(values.postflights());
        } else if (field == "agenda_preflights") {
            job.agenda_preflights(values.agenda_preflights());
        } else if (field == "agenda_postflights") {
            job.agenda_postflights(values.agenda_postflights());
        } else if (field == "env") {
            job.env(values.env());
        } else {
            // An unknown name is passed over without a fault, and the other fields still apply. It
            // is left out of the history line, which therefore lists just what was set.
            known = false;
        }
        if (known) {
            // The comma goes in front of every name but the first, so priority and name give
            // "modified: priority,name".
            changed += changed.length() > 0 ? "," : "";
            changed += field.c_str();
        }
    }
    job.lastupdate(sim.state().now());
    sim.state().addHistory(job.id(), -1, VnString(), VnString("modified: ") + changed);
}

void applyWorkAction(VnWork& w, int action) {
    const VnStatus& s = w.status();
    switch (action) {
        case kVnRetryWork:
            // Retry takes up only work that ended badly, so completed items are not done again.
            // Requeue below has no such test and sends any item back to pending.
            if (s.failed() || s.killed())
                setStatus(w, VnStatus::kPending);
            break;
        case kVnKillWork:
            if (s.active())
                setStatus(w, VnStatus::kKilled);
            break;
        case kVnBlockWork:
            // Work that is done cannot be blocked, since a later unblock would turn it into
            // pending and have it done a second time.
            if (!s.done())
                setStatus(w, VnStatus::kBlocked);
            break;
        case kVnUnblockWork:
            if (s.blocked())
                setStatus(w, VnStatus::kPending);
            break;
        case kVnRequeueWork:
            setStatus(w, VnStatus::kPending);
            break;
        case kVnCompleteWork:
        case kVnRetireWork:
            setStatus(w, VnStatus::kComplete);
            break;
        default:
            break;
    }
}

void runWorkCommand(FarmSim& sim, const VnMessage& request, VnCommand& command, VnResult& result) {
    for (int i = 0; i < command.workids().length(); ++i) {
        const VnWorkId* id = command.workids().get(i);
        // The rights are checked on the job that owns the work, so a fault for an unknown job or a
        // refused sender names the job and not the item.
        VnJob* job = target(sim, request, result, id->id(), -1);
        if (job == nullptr) {
            continue;
        }
        bool any = false;
        VnWorkList& work = sim.state().agenda(*job);
        for (int k = 0; k < work.length(); ++k) {
            VnWork* w = work.get(k);
            // An id without a name stands for the job's whole agenda. With items 1, 2 and 3, the
            // name "2" reaches one item and an empty name reaches all three, each reported under
            // its own name.
            if (id->name().length() > 0 && w->name() != id->name()) {
                continue;
            }
            applyWorkAction(*w, command.action());
            result.workids().push(new VnWorkId(job->id(), w->name()));
            any = true;
        }
        // Nothing matched, either because the name is unknown or because the agenda is empty. The
        // fault carries a copy of the work id as it was sent, and the job's update time and
        // history stay untouched.
        if (!any) {
            auto* fault = new VnFault();
            fault->workids().push(new VnWorkId(*id));
            fault->error().value(kNoSuchJob);
            result.faults().push(fault);
            continue;
        }
        job->lastupdate(sim.state().now());
        // Done once for each id after all its items have changed, so that the job is refreshed
        // from the final statuses and not from a half-changed agenda.
        sim.state().refreshJob(*job);
        VnString comment("work command ");
        comment += command.action();
        sim.state().addHistory(job->id(), -1, id->name(), comment);
    }
}

void runCallbackCommand(FarmSim& sim, const VnMessage& request, VnCommand& command,
                        VnResult& result) {
    for (int i = 0; i < command.callbackids().length(); ++i) {
        const VnCallbackId* id = command.callbackids().get(i);
        VnJob* job = target(sim, request, result, id->id(), -1);
        if (job == nullptr) {
            continue;
        }
        VnCallbackList& callbacks = job->callbacks();
        // Walked from the end, because removing an entry moves the later ones down and a forward
        // walk would skip the next one. A negative callid takes all callbacks: ids 4, 5 and 6 are
        // then reported as 6, 5, 4.
        for (int k = callbacks.length() - 1; k >= 0; --k) {
            const VnCallback* c = callbacks.get(k);
            if (id->callid() < 0 || c->id() == id->callid()) {
                // Kept before the delete, since c points to the callback that is freed on the next
                // line.
                const int callid = c->id();
                delete callbacks.remove(k);
                result.callbackids().push(new VnCallbackId(job->id(), callid));
            }
        }
        job->lastupdate(sim.state().now());
    }
}

// Current peers get the whole result; old peers the reached ids alone.
void answer(FarmSim& sim, VnMessage& reply, VnResult* result, bool work) {
    // The result is handed over to the reply here and must not be deleted by the caller. In the
    // old form the reply gets a separate list, and the result ends in this function.
    if (!sim.oldForms()) {
        reply.content(result);
        return;
    }
    if (work) {
        auto* ids = new VnWorkIdList();
        // The records are moved out before the result is deleted below, so the ids that the reply
        // carries outlive it. Faults are not moved and go with the result.
        _vn_move_records(result->workids(), *ids);
        reply.content(ids);
    } else {
        auto* ids = new VnJobIdList();
        _vn_move_records(result->jobids(), *ids);
        reply.content(ids);
    }
    delete result;
}

void command(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    // Recorded before any check, so that tests can also see a request that is then refused as
    // invalid.
    if (request.content() != nullptr) {
        sim.ext<CommandFarm>().record(request.tag(), *request.content());
    }
    auto* command = dynamic_cast<VnCommand*>(request.content());
    // The cast alone would let a derived command such as VnBumpCommand through, so the content
    // type is compared too. The action must equal the tag because everything below chooses by
    // action, and a mismatch would run another command than the one the message was sent as.
    if (command == nullptr || request.contenttype() != VnCommand::kType ||
        command->action() != request.tag()) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    auto* result = new VnResult();
    const int action = command->action();
    // Actions from 600 to 699 aim at work items and read the work ids; the callback removal reads
    // callback ids. Whatever is left is a job command that reads job ids, filters and groups.
    if (action >= 600 && action < 700) {
        runWorkCommand(sim, request, *command, *result);
        answer(sim, reply, result, true);
        return;
    }
    if (action == kVnRemoveCallback) {
        runCallbackCommand(sim, request, *command, *result);
        answer(sim, reply, result, false);
        return;
    }
    runJobCommand(sim, request, *command, *result, applyAction);
    answer(sim, reply, result, false);
}

void bump(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    if (request.content() != nullptr) {
        sim.ext<CommandFarm>().record(request.tag(), *request.content());
    }
    auto* bump = dynamic_cast<VnBumpCommand*>(request.content());
    // The direction is checked here because applyBump handles just these two values and would
    // otherwise write a history line without moving the job.
    if (bump == nullptr || request.contenttype() != VnBumpCommand::kType ||
        (bump->direction() != VnBumpCommand::kTop && bump->direction() != VnBumpCommand::kBottom)) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    auto* result = new VnResult();
    runJobCommand(sim, request, *bump, *result, applyBump);
    answer(sim, reply, result, false);
}

void modify(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    if (request.content() != nullptr) {
        sim.ext<CommandFarm>().record(request.tag(), *request.content());
    }
    auto* modify = dynamic_cast<VnModifyCommand*>(request.content());
    if (modify == nullptr || request.contenttype() != VnModifyCommand::kType) {
        sim.errorReply(reply, VnError(kMessageInvalid));
        return;
    }
    auto* result = new VnResult();
    // Uses the same target picking as the other job commands, so filters, duplicates, rights and
    // faults behave alike; only the function applied to each job differs.
    runJobCommand(sim, request, *modify, *result, applyModify);
    answer(sim, reply, result, false);
}

}  // namespace

// Most tags share one handler, which tells them apart by the action in the content. A new tag for
// work items must lie between 600 and 699 to reach runWorkCommand. Bump and modify have handlers
// of their own because their contents are different classes.
FARMSIM_HANDLER(kVnRemove, command)
FARMSIM_HANDLER(kVnKill, command)
FARMSIM_HANDLER(kVnInterrupt, command)
FARMSIM_HANDLER(kVnPreempt, command)
FARMSIM_HANDLER(kVnBlock, command)
FARMSIM_HANDLER(kVnUnblock, command)
FARMSIM_HANDLER(kVnSuspend, command)
FARMSIM_HANDLER(kVnResume, command)
FARMSIM_HANDLER(kVnRequeue, command)
FARMSIM_HANDLER(kVnRetry, command)
FARMSIM_HANDLER(kVnResubmit, command)
FARMSIM_HANDLER(kVnMigrate, command)
FARMSIM_HANDLER(kVnShove, command)
FARMSIM_HANDLER(kVnFail, command)
FARMSIM_HANDLER(kVnRetire, command)
FARMSIM_HANDLER(kVnReset, command)
FARMSIM_HANDLER(kVnRetryWork, command)
FARMSIM_HANDLER(kVnKillWork, command)
FARMSIM_HANDLER(kVnInterruptWork, command)
FARMSIM_HANDLER(kVnPreemptWork, command)
FARMSIM_HANDLER(kVnBlockWork, command)
FARMSIM_HANDLER(kVnModifyWork, command)
FARMSIM_HANDLER(kVnUnblockWork, command)
FARMSIM_HANDLER(kVnSuspendWork, command)
FARMSIM_HANDLER(kVnResumeWork, command)
FARMSIM_HANDLER(kVnRequeueWork, command)
FARMSIM_HANDLER(kVnCompleteWork, command)
FARMSIM_HANDLER(kVnRetireWork, command)
FARMSIM_HANDLER(kVnRemoveCallback, command)
FARMSIM_HANDLER(kVnBump, bump)
FARMSIM_HANDLER(kVnModify, modify)
