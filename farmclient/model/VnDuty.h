#pragma once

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
    VnHost& host() { return host_; }
    const VnHost& host() const { return host_; }
    void host(const VnHost& host) { host_ = host; }
    unsigned char preempt() const { return preempt_; }
    void preempt(unsigned char flag) { preempt_ = flag; }
    VnInstanceType instance_type() const { return instance_type_; }
    void instance_type(VnInstanceType value) { instance_type_ = value; }

private:
    VnJob job_;
    VnSubjob subjob_;
    VnHost host_;
    unsigned char preempt_ = 0;
    VnInstanceType instance_type_ = kInstanceNormal;
};
