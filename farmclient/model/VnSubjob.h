/*
 * Holds the record of one job instance: where it runs, its status, times, data and result. The
 * setters store what they are given without checks or side effects, so setting a status changes
 * none of the times. Status questions are passed on to VnStatus, and packing and copying go
 * through the field table. The allocations stay text here and are parsed only when jobSlots() is
 * called.
 */
#pragma once

#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnStatus.h"

// One instance of a job: one of its parallel runs on a worker.
class VnSubjob : public VnPack {
public:
    enum { kType = 4 };

    VnSubjob() = default;
    // The members start from their defaults and copy() then fills them, so construction and
    // assignment give the same result.
    VnSubjob(const VnSubjob& other) : VnPack(other) { copy(other); }
    VnSubjob& operator=(const VnSubjob& other) {
        copy(other);
        return *this;
    }
    ~VnSubjob() override = default;

    void copy(const VnSubjob& other);

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("subjob"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }

    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int pid() const { return pid_; }
    void pid(int v) { pid_ = v; }
    // Returned by value, so the result is independent of the subjob; the getters that return
    // references show later changes and must not be used after the subjob is gone.
    VnAddress address() const { return address_; }
    void address(const VnAddress& v) { address_ = v; }
    const VnMacAddress& macaddress() const { return macaddress_; }
    void macaddress(const VnMacAddress& v) { macaddress_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& v) { lastupdate_ = v; }
    const VnString& host() const { return host_; }
    void host(const VnString& v) { host_ = v; }
    // Hands a pointer and a length straight to the string, with no temporary VnString to build.
    void host(const char* p, int n) { host_.copy(p, n); }
    const VnStatus& status() const { return status_; }
    void status(const VnStatus& v) { status_ = v; }
    const VnString& data() const { return data_; }
    void data(const VnString& v) { data_ = v; }
    void data(const char* p, int n) { data_.copy(p, n); }
    const VnString& result() const { return result_; }
    void result(const VnString& v) { result_ = v; }
    void result(const char* p, int n) { result_.copy(p, n); }
    int retry() const { return retry_; }
    void retry(int v) { retry_ = v; }
    int count() const { return count_; }
    void count(int v) { count_ = v; }
    int seq() const { return seq_; }
    void seq(int v) { seq_ = v; }
    const VnTime& timestart() const { return timestart_; }
    void timestart(const VnTime& v) { timestart_ = v; }
    const VnTime& timecomplete() const { return timecomplete_; }
    void timecomplete(const VnTime& v) { timecomplete_ = v; }
    int timecumulative() const { return timecumulative_; }
    void timecumulative(int v) { timecumulative_ = v; }
    const VnString& allocations() const { return allocations_; }
    void allocations(const VnString& v) { allocations_ = v; }
    void allocations(const char* p, int n) { allocations_.copy(p, n); }

    // These forward to VnStatus, so a new subjob, whose code is 0, answers true to both none() and
    // done(). For saved, dying, exiting, registering and paused, ask status() itself.
    bool none() const { return status_.none(); }
    bool pending() const { return status_.pending(); }
    bool running() const { return status_.running(); }
    bool suspended() const { return status_.suspended(); }
    bool badlogin() const { return status_.badlogin(); }
    bool waiting() const { return status_.waiting(); }
    bool blocked() const { return status_.blocked(); }
    bool complete() const { return status_.complete(); }
    bool warning() const { return status_.warning(); }
    bool failed() const { return status_.failed(); }
    bool killed() const { return status_.killed(); }
    bool active() const { return status_.active(); }
    bool done() const { return status_.done(); }
    bool assigned() const { return status_.assigned(); }

    // n must not be 0. A pid of 17 with n = 5 gives 2; a negative pid gives a negative result or
    // 0.
    int sid(int n) const { return pid_ % n; }
    // Processors that the allocations book on the worker ("host.processors").
    int jobSlots() const;

private:
    // 0 is also the value before anything is set, so it does not prove that an id was assigned.
    int id_ = 0;
    int pid_ = 0;
    VnAddress address_;
    VnMacAddress macaddress_;
    VnTime lastupdate_;
    VnString host_;
    VnStatus status_;
    VnString data_;
    VnString result_;
    int retry_ = 0;
    int count_ = 0;
    int seq_ = 0;
    VnTime timestart_;
    VnTime timecomplete_;
    int timecumulative_ = 0;
    // Booked resources as text; jobSlots() reads the processor count from it, so a change here
    // changes the slots.
    VnString allocations_;
};
