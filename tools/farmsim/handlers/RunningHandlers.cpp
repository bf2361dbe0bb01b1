// The running-job side of the farm: a worker hands a job process its
// assignment and takes its instance and work reports; the supervisor's sub
// port hands out work items one after the other and takes their results.
#include "api/VnApi.h"
#include "core/VnMessage.h"
#include "core/VnString.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/NewestRecords.h"
#include "farmsim/handlers/RunningFarm.h"
#include "model/VnAssignment.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"

namespace {

VnSubjob* findInstance(VnJob& job, int id) {
    for (int i = 0; i < job.subjobs().length(); ++i) {
        VnSubjob* s = job.subjobs().get(i);
        if (s && s->id() == id) {
            return s;
        }
    }
    return nullptr;
}

// The worker's hand-over to the job process it starts: the job, the
// instance and where it runs.
void assignment(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnJobId* id = _vn_content_as<VnJobId>(request);
    VnJob* job = id ? sim.state().findJob(id->id()) : nullptr;
    if (!job) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    VnAssignment* a = new VnAssignment();
    a->job(*job);
    if (const VnSubjob* sub = findInstance(*job, id->subid())) {
        a->subjob(*sub);
        a->host(sub->host());
    } else {
        a->subjob().pid(job->id());
        a->subjob().id(id->subid());
    }
    a->pathmap() = job->pathmap();
    a->timestart() = sim.state().now();
    a->started(1);
    a->missing(0);
    reply.content(a);
}

// The next work item for an instance: the first pending item of the job's
// agenda, now running on that instance; a complete item when nothing is
// left (or the job no longer runs).
void requestWork(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnJobId* id = _vn_content_as<VnJobId>(request);
    VnJob* job = id ? sim.state().findJob(id->id()) : nullptr;
    if (!job) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    VnWork* next = nullptr;
    if (job->status().active() && !job->status().blocked() && !job->status().suspended() &&
        !job->status().paused()) {
        VnWorkList& work = sim.state().agenda(*job);
        for (int i = 0; i < work.length() && !next; ++i) {
            VnWork* w = work.get(i);
            if (w && w->status().pending()) {
                next = w;
            }
        }
    }
    VnWork* out = new VnWork();
    if (!next) {
        out->pid(job->id());
        out->subid(id->subid());
        out->status(VnStatus(VnStatus::kComplete));
        reply.content(out);
        return;
    }
    const VnSubjob* sub = findInstance(*job, id->subid());
    next->status(VnStatus(VnStatus::kRunning));
    next->pid(job->id());
    next->subid(id->subid());
    next->timestart(sim.state().now());
    if (sub) {
        next->host(sub->host());
    }
    sim.state().refreshJob(*job);
    *out = *next;
    reply.content(out);
}

// A work item's result (or the claim right after it was handed out).
void reportWork(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnWork* work = _vn_content_as<VnWork>(request);
    if (!work) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    _farmsim_note(sim.ext<RunningFarm>().supervisorReports, *work);
    VnJob* job = sim.state().findJob(work->pid());
    if (!job) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    if (VnWork* item = sim.state().findWork(job->id(), work->name())) {
        item->status(work->status());
        item->seq(work->seq());
        item->host(work->host());
        item->subid(work->subid());
        if (work->done()) {
            item->timecomplete(sim.state().now());
        }
        sim.state().refreshJob(*job);
    }
}

void workerReportWork(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnWork* work = _vn_content_as<VnWork>(request);
    if (!work) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    _farmsim_note(sim.ext<RunningFarm>().workerReports, *work);
}

// An instance's status, reported to the worker it runs on.
void reportJob(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnSubjob* report = _vn_content_as<VnSubjob>(request);
    if (!report) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    RunningFarm& farm = sim.ext<RunningFarm>();
    _farmsim_note(farm.jobReports, *report);
    if (VnJob* job = sim.state().findJob(report->pid())) {
        if (VnSubjob* sub = findInstance(*job, report->id())) {
            sub->status(report->status());
            sim.state().refreshJob(*job);
        }
    }
    reply.tag(farm.jobReplyTag);
}

}  // namespace

FARMSIM_WORKER_HANDLER(kVnAssignment, assignment)
FARMSIM_HANDLER_ON(kVnRequestWork, requestWork, FarmSimPeer::kSubSupervisor)
FARMSIM_HANDLER_ON(kVnReportWork, reportWork, FarmSimPeer::kSubSupervisor)
FARMSIM_WORKER_HANDLER(kVnReportWork, workerReportWork)
FARMSIM_WORKER_HANDLER(kVnReportJob, reportJob)
