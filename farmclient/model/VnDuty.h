#pragma once

#include <memory>

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnHost.h"
#include "model/VnJob.h"
#include "model/VnSubjob.h"

// How an instance came to run; only carried, never interpreted here.
enum VnInstanceType : int {
    kInstanceNormal = 0,
};

// The supervisor's view of one job instance running on one worker: the job,
// the instance and the worker record.
//
// A farm's reply carries the whole worker record (with the worker's list of
// instances) once for every instance running on that worker, so duties may
// share one worker record (shareHost()): it is then read by all of them and
// changed by none. Changing it (ownHost()) first gives the duty a copy of
// its own; a copy of a duty shares its worker record until either changes it.
class VnDuty : public VnPack {
public:
    enum { kType = 44 };

    VnDuty() = default;
    VnDuty(const VnDuty& other);
    // Copies job, instance, worker and the preempt flag; the instance type
    // stays this duty's own.
    VnDuty& operator=(const VnDuty& other);
    ~VnDuty() override = default;

    void copy(const VnDuty& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("duty"); }

    VnJob& job() { return job_; }
    const VnJob& job() const { return job_; }
    void job(const VnJob& job) { job_ = job; }
    VnSubjob& subjob() { return subjob_; }
    const VnSubjob& subjob() const { return subjob_; }
    void subjob(const VnSubjob& subjob) { subjob_ = subjob; }
    // The worker record, read (never copied, also of a duty that is not
    // const); ownHost() to change it: this duty's own (a shared one is
    // copied first).
    const VnHost& host() const { return worker_->host_; }
    VnHost& ownHost() { return ownWorker().host_; }
    void host(const VnHost& host) { ownWorker().host_ = host; }
    // The worker record as the shared, unchangeable record it is: the same
    // object for every duty that shares it.
    std::shared_ptr<const VnHost> sharedHost() const {
        return std::shared_ptr<const VnHost>(worker_, &worker_->host_);
    }
    // Takes other's worker record as this duty's, shared with other.
    void shareHost(const VnDuty& other) { worker_ = other.worker_; }
    unsigned char preempt() const { return preempt_; }
    void preempt(unsigned char flag) { preempt_ = flag; }
    VnInstanceType instance_type() const { return instance_type_; }
    void instance_type(VnInstanceType value) { instance_type_ = value; }

private:
    // The worker record's storage, shared between duties (never null; a
    // default-made duty shares the process's default one).
    struct Worker {
        VnHost host_;
    };
    Worker& ownWorker();
    static const std::shared_ptr<Worker>& defaultWorker();
    static Worker& workerFor(VnPack& record, VnFieldAccess access);
    static bool noWorker(const VnPack& record);

    VnJob job_;
    VnSubjob subjob_;
    std::shared_ptr<Worker> worker_ = defaultWorker();
    unsigned char preempt_ = 0;
    VnInstanceType instance_type_ = kInstanceNormal;
};
