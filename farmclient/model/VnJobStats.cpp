#include "model/VnJobStats.h"

#include <algorithm>

void VnJobStats::copy(const VnJobStats& o) {
    jobid_ = o.jobid_;
    subid_ = o.subid_;
    maxthreads_ = o.maxthreads_;
    start_ = o.start_;
    end_ = o.end_;
    maxmemory_ = o.maxmemory_;
    maxswap_ = o.maxswap_;
    host_ = o.host_;
}

void VnJobStats::tally(const VnJobStats& o) {
    maxthreads_ = std::max(maxthreads_, o.maxthreads_);
    maxswap_ = std::max(maxswap_, o.maxswap_);
    maxmemory_ = std::max(maxmemory_, o.maxmemory_);
}

VnString VnJobStats::data() const {
    // Wrap-around subtraction: times far apart stay defined.
    const int seconds = static_cast<int>(static_cast<unsigned int>(end_.value()) -
                                         static_cast<unsigned int>(start_.value()));
    const VnTime elapsed(seconds);
    VnString out;
    out += jobid_;
    out += '.';
    out += subid_;
    out += "\tstart: [";
    out += start_.ascii();
    out += "] ";
    out += start_.value();
    out += "\tend: [";
    out += end_.ascii();
    out += "] ";
    out += end_.value();
    out += "\ttime: [";
    out += elapsed.counter();
    out += "] ";
    out += seconds;
    out += "\thost: ";
    out += host_;
    out += "\tthread: ";
    out += maxthreads_;
    out += "\tmem: ";
    out += maxmemory_;
    out += "\tswap: ";
    out += maxswap_;
    out += '\n';
    return out;
}

void VnJobStats::encode() {
    store(1, jobid_);
    store(2, subid_);
    store(3, maxthreads_);
    store(4, start_);
    store(5, end_);
    store(6, maxmemory_);
    store(7, maxswap_);
    store(8, host_);
}

void VnJobStats::decode() {
    restore(1, jobid_);
    restore(2, subid_);
    restore(3, maxthreads_);
    restore(4, start_);
    restore(5, end_);
    restore(6, maxmemory_);
    restore(7, maxswap_);
    restore(8, host_);
}

namespace {
const VnString kJobid("job_id");
const VnString kSubid("sub_id");
const VnString kThreads("threads");
const VnString kStart("start");
const VnString kEnd("end");
const VnString kMaxMemory("max_memory");
const VnString kMaxSwap("max_swap");
const VnString kHost("host");
}  // namespace

void VnJobStats::encodeXML() {
    storeXML(kJobid, jobid_);
    storeXML(kSubid, subid_);
    storeXML(kThreads, maxthreads_);
    storeXML(kStart, start_);
    storeXML(kEnd, end_);
    storeXML(kMaxMemory, maxmemory_);
    storeXML(kMaxSwap, maxswap_);
    storeXML(kHost, host_);
}

void VnJobStats::decodeXML() {
    restoreXML(kJobid, jobid_);
    restoreXML(kSubid, subid_);
    restoreXML(kThreads, maxthreads_);
    restoreXML(kStart, start_);
    restoreXML(kEnd, end_);
    restoreXML(kMaxMemory, maxmemory_);
    restoreXML(kMaxSwap, maxswap_);
    restoreXML(kHost, host_);
}
