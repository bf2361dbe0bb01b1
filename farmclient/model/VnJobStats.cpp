/*
 * Handles the usage record of a job instance: a field table for transfer, merging of peaks and a
 * text line for output. tally() changes only the three peak counters, while data() leaves the
 * record untouched and prints all of its fields. fields() builds its table once and shares it
 * between all instances.
 */
#include "model/VnJobStats.h"

#include <algorithm>

#include "core/VnFieldTable.h"

void VnJobStats::copy(const VnJobStats& o) {
    copyFields(o);
}

void VnJobStats::tally(const VnJobStats& o) {
    // Each peak is taken on its own, so the result can mix records: 4 threads and 100 memory
    // tallied with 2 and 300 give 4 and 300.
    maxthreads_ = std::max(maxthreads_, o.maxthreads_);
    maxswap_ = std::max(maxswap_, o.maxswap_);
    maxmemory_ = std::max(maxmemory_, o.maxmemory_);
}

VnString VnJobStats::data() const {
    // Wrap-around subtraction: times far apart stay defined.
    const int seconds = static_cast<int>(static_cast<unsigned int>(end_.value()) -
                                         static_cast<unsigned int>(start_.value()));
    // Wrapped in a VnTime only to get the text of counter(); the plain seconds follow after the
    // bracket.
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

const VnFieldTable& VnJobStats::fields() {
    // Allocated once and never deleted, so the table outlives code that still uses it while static
    // objects are destroyed.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnJobStats, 1, jobid_, "job_id"),
                                     VN_FIELD(VnJobStats, 2, subid_, "sub_id"),
                                     VN_FIELD(VnJobStats, 3, maxthreads_, "threads"),
                                     VN_FIELD(VnJobStats, 4, start_, "start"),
                                     VN_FIELD(VnJobStats, 5, end_, "end"),
                                     VN_FIELD(VnJobStats, 6, maxmemory_, "max_memory"),
                                     VN_FIELD(VnJobStats, 7, maxswap_, "max_swap"),
                                     VN_FIELD(VnJobStats, 8, host_, "host"),
                                 });
    return table;
}
