#pragma once

#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"

// What one run of a job instance used: where, when, and the peaks of
// threads, memory and swap.
class VnJobStats : public VnPack {
public:
    enum { kType = 42 };

    VnJobStats() = default;
    VnJobStats(const VnJobStats& other) : VnPack(other) { copy(other); }
    VnJobStats& operator=(const VnJobStats& other) {
        copy(other);
        return *this;
    }
    ~VnJobStats() override = default;

    void copy(const VnJobStats& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("job_stats"); }

    int jobid() const { return jobid_; }
    void jobid(int v) { jobid_ = v; }
    int subid() const { return subid_; }
    void subid(int v) { subid_ = v; }
    int maxthreads() const { return maxthreads_; }
    void maxthreads(int v) { maxthreads_ = v; }
    const VnTime& start() const { return start_; }
    void start(const VnTime& v) { start_ = v; }
    const VnTime& end() const { return end_; }
    void end(const VnTime& v) { end_ = v; }
    int maxmemory() const { return maxmemory_; }
    void maxmemory(int v) { maxmemory_ = v; }
    int maxswap() const { return maxswap_; }
    void maxswap(int v) { maxswap_ = v; }
    const VnString& host() const { return host_; }
    void host(const VnString& v) { host_ = v; }

    // Keeps the larger peaks of the two records; ids, times and host stay.
    void tally(const VnJobStats& other);
    // One tab-separated line ending in a newline.
    VnString data() const;

private:
    int jobid_ = -1;
    int subid_ = -1;
    int maxthreads_ = 0;
    VnTime start_;
    VnTime end_;
    int maxmemory_ = 0;
    int maxswap_ = 0;
    VnString host_;
};
