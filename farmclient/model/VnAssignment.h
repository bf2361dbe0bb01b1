#pragma once

#include "core/VnAddress.h"
#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnPathMap.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnJob.h"
#include "model/VnJobStats.h"
#include "model/VnSubjob.h"
#include "model/VnVariableHash.h"
#include "model/VnWorkHash.h"

// What a worker hands to the job process it starts: the job and instance,
// the instance's work items and variables, where its logs stand, when it
// started, where to report and which path map to apply. A running job reads
// its identity from it for the rest of its life.
class VnAssignment : public VnPack {
public:
    enum { kType = 25 };

    VnAssignment() = default;
    // Copies only what travels with a hand-over (job, instance, process and
    // log positions, statistics, development mode, server address, path map,
    // mount text and order). Work items, variables, times, host, port, sid and
    // the local flags stay the target's own; a copy-constructed assignment
    // starts with them at their initial values.
    VnAssignment(const VnAssignment& other);
    VnAssignment& operator=(const VnAssignment& other);
    ~VnAssignment() override = default;

    void copy(const VnAssignment& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("assignment"); }

    VnJob& job() { return job_; }
    const VnJob& job() const { return job_; }
    void job(const VnJob& job) { job_ = job; }
    VnSubjob& subjob() { return subjob_; }
    const VnSubjob& subjob() const { return subjob_; }
    void subjob(const VnSubjob& subjob) { subjob_ = subjob; }
    VnJobStats& jobstats() { return jobstats_; }
    const VnJobStats& jobstats() const { return jobstats_; }
    void jobstats(const VnJobStats& stats) { jobstats_ = stats; }
    VnPathMap& pathmap() { return pathmap_; }
    const VnPathMap& pathmap() const { return pathmap_; }
    VnWorkHash& work() { return work_; }
    const VnWorkHash& work() const { return work_; }
    VnVariableHash& variable() { return variable_; }
    const VnVariableHash& variable() const { return variable_; }
    VnTime& lastpost() { return lastpost_; }
    const VnTime& lastpost() const { return lastpost_; }
    VnTime& timestart() { return timestart_; }
    const VnTime& timestart() const { return timestart_; }

    const VnString& host() const { return host_; }
    void host(const VnString& host) { host_ = host; }
    const VnString& sid() const { return sid_; }
    void sid(const VnString& sid) { sid_ = sid; }
    VnString automounted() const { return automounted_; }
    void automounted(const VnString& text) { automounted_ = text; }
    VnAddress serveraddress() const { return serveraddress_; }
    void serveraddress(const VnAddress& address) { serveraddress_ = address; }

    int procid() const { return procid_; }
    void procid(int v) { procid_ = v; }
    int threadid() const { return threadid_; }
    void threadid(int v) { threadid_ = v; }
    int order() const { return order_; }
    void order(int v) { order_ = v; }
    int outpos() const { return outpos_; }
    void outpos(int v) { outpos_ = v; }
    int errpos() const { return errpos_; }
    void errpos(int v) { errpos_ = v; }
    int outstartpos() const { return outstartpos_; }
    void outstartpos(int v) { outstartpos_ = v; }
    int errstartpos() const { return errstartpos_; }
    void errstartpos(int v) { errstartpos_ = v; }
    int port() const { return port_; }
    void port(int v) { port_ = v; }
    unsigned char verified() const { return verified_; }
    void verified(unsigned char flag) { verified_ = flag; }
    unsigned char develop() const { return develop_; }
    void develop(unsigned char flag) { develop_ = flag; }
    unsigned char started() const { return started_; }
    void started(unsigned char flag) { started_ = flag; }
    unsigned char missing() const { return missing_; }
    void missing(unsigned char flag) { missing_ = flag; }

private:
    unsigned char verified_ = 0;
    VnJob job_;
    VnSubjob subjob_;
    VnJobStats jobstats_;
    int procid_ = 0;
    int threadid_ = 0;
    unsigned char missing_ = 1;
    unsigned char started_ = 0;
    int order_ = 0;
    int outpos_ = 0;
    int errpos_ = 0;
    int outstartpos_ = 0;
    int errstartpos_ = 0;
    VnString host_;
    int port_ = 0;
    VnWorkHash work_;
    VnVariableHash variable_;
    VnTime lastpost_;
    VnTime timestart_;
    unsigned char develop_ = 0;
    VnAddress serveraddress_;
    VnString sid_;
    VnPathMap pathmap_;
    VnString automounted_;
};
