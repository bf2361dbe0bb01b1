/*
 * Holds the state of one work item: what it is, where it runs, how far it is and when it changed.
 * The setters store what they get without checks and do not affect one another, so keeping status,
 * percent and times in step is up to the caller. The state questions are passed on to the status,
 * and the field table describes the members for the exchange with other programs.
 */
#pragma once

#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnStatus.h"

// One work item of a job's agenda, as a rule one frame.
class VnWork : public VnPack {
public:
    enum { kType = 14 };

    VnWork() = default;
    // The members start from their defaults and copy() then fills them in.
    VnWork(const VnWork& other) : VnPack(other) { copy(other); }
    // Shares copy() with the constructor, so the two cannot drift apart.
    VnWork& operator=(const VnWork& other) {
        copy(other);
        return *this;
    }
    ~VnWork() override = default;

    void copy(const VnWork& other);

    // The field table is built with the same number, so the two must stay equal.
    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    // Lets code that has only a VnPack reach this class's table.
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("work"); }

    // The reference leads into this item: it shows later changes and must not outlive the item.
    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    // p must point to at least n characters, as the length is passed on unchecked.
    void name(const char* p, int n) { name_.copy(p, n); }
    const VnStatus& status() const { return status_; }
    // Changes the status alone; percent and the times stay as they were.
    void status(const VnStatus& v) { status_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    const VnString& host() const { return host_; }
    void host(const VnString& v) { host_ = v; }
    void host(const char* p, int n) { host_.copy(p, n); }
    const VnString& data() const { return data_; }
    void data(const VnString& v) { data_ = v; }
    void data(const char* p, int n) { data_.copy(p, n); }
    const VnString& result() const { return result_; }
    void result(const VnString& v) { result_ = v; }
    void result(const char* p, int n) { result_.copy(p, n); }
    const VnString& dependency() const { return dependency_; }
    void dependency(const VnString& v) { dependency_ = v; }
    void dependency(const char* p, int n) { dependency_.copy(p, n); }
    VnAddress address() const { return address_; }
    void address(const VnAddress& v) { address_ = v; }
    VnMacAddress macaddress() const { return macaddress_; }
    void macaddress(const VnMacAddress& v) { macaddress_ = v; }
    int pid() const { return pid_; }
    void pid(int v) { pid_ = v; }
    int id() const { return id_; }
    void id(int v) { id_ = v; }
    int retry() const { return retry_; }
    void retry(int v) { retry_ = v; }
    int retrydelay() const { return retrydelay_; }
    void retrydelay(int v) { retrydelay_ = v; }
    int seq() const { return seq_; }
    void seq(int v) { seq_ = v; }
    int count() const { return count_; }
    void count(int v) { count_ = v; }
    int percent() const { return percent_; }
    // Stored as given, with no limit to 0 to 100.
    void percent(int v) { percent_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    // No other setter moves this time, so a caller who wants it to follow a change sets it too.
    void lastupdate(const VnTime& v) { lastupdate_ = v; }
    const VnTime& timestart() const { return timestart_; }
    void timestart(const VnTime& v) { timestart_ = v; }
    const VnTime& timecomplete() const { return timecomplete_; }
    void timecomplete(const VnTime& v) { timecomplete_ = v; }
    int timecumulative() const { return timecumulative_; }
    void timecumulative(int v) { timecumulative_ = v; }

    // These ask status_ afresh on each call, so they follow status(v) at once.
    bool none() const { return status_.none(); }
    bool pending() const { return status_.pending(); }
    bool running() const { return status_.running(); }
    bool suspended() const { return status_.suspended(); }
    bool waiting() const { return status_.waiting(); }
    bool blocked() const { return status_.blocked(); }
    bool complete() const { return status_.complete(); }
    bool warning() const { return status_.warning(); }
    bool failed() const { return status_.failed(); }
    bool killed() const { return status_.killed(); }
    bool active() const { return status_.active(); }
    bool done() const { return status_.done(); }
    bool assigned() const { return status_.assigned(); }

    // "<pid>:<name>", the id text users see.
    VnString workid() const;
    // pid modulo n (remainder of signed division).
    int sid(int n) const { return pid_ % n; }

private:
    VnString name_;
    VnStatus status_;
    int subid_ = -1;
    VnString host_;
    VnString data_;
    VnString result_;
    VnString dependency_;
    VnAddress address_;
    VnMacAddress macaddress_;
    // Until a pid is set, workid() starts with "-1:" and sid(4) gives -1, so a caller that indexes
    // with sid() needs a pid of 0 or more.
    int pid_ = -1;
    int id_ = -1;
    int retry_ = 0;
    int retrydelay_ = 0;
    int seq_ = 0;
    int count_ = 0;
    int percent_ = 0;
    VnTime lastupdate_;
    VnTime timestart_;
    VnTime timecomplete_;
    int timecumulative_ = 0;
};
