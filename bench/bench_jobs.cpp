// Decoding a job query reply of 100,000 jobs shaped like a busy farm's: the
// fields that the GUI's job list reads are filled, each job has a few work
// items, an instance and a callback. Reports the time per job and the heap
// that the decoded list keeps per job (mallinfo2).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <string>

#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "support/BenchSize.h"

namespace {

// Sets the number of jobs encoded, the count that a decode must return and the divisor of the
// per-job figures, so all three must keep using this one value.
const int kJobs = vnbench::benchSize(100000, 1000);
constexpr int kWorkPerJob = 4;

VnString text(const char* head, int i) {
    VnString s(head);
    s += i;
    return s;
}

// Takes varying values from the index alone, so each run builds the same list. The moduli make
// users repeat every 50 jobs and shots every 400, while ids and names follow the full index.
void fillJob(VnJob& j, int i) {
    j.id(100000 + i);
    j.pgrp(100000 + i);
    j.priority(500 + i % 100);
    j.cpus(1 + i % 8);
    j.max_cpus(16);
    j.todo(kWorkPerJob);
    j.name(text("comp_sh010_v", i));
    j.user(text("artist", i % 50));
    j.reason(VnString("waiting for an available host."));
    j.range(VnString("1001-1100"));
    j.prototype(VnString("cmdrange"));
    j.cluster(VnString("/project/lighting"));
    j.requirements(VnString("host.os=='linux'"));
    j.restrictions(VnString("/project"));
    j.dependency(text("done-job-", i - 1));
    // Jobs 0, 3, 6 and so on are running, the others pending. The tallies and work items below are
    // the same for either status.
    j.status(VnStatus(i % 3 == 0 ? VnStatus::kRunning : VnStatus::kPending));
    j.prod_show(VnString("show"));
    j.prod_seq(VnString("sq010"));
    j.prod_shot(text("sh", i % 400));
    j.prod_dept(VnString("lighting"));
    j.prod_client(VnString("client"));
    j.prod_custom1(VnString("c1"));
    j.prod_custom2(VnString("c2"));
    j.prod_custom3(VnString("c3"));
    j.prod_custom4(VnString("c4"));
    j.prod_custom5(VnString("c5"));
    j.hosts(VnString("node001,node002"));
    j.groups(VnString("gpu,linux"));
    j.omithosts(VnString("node099"));
    j.omitgroups(VnString("slow"));
    j.reservations(VnString("host.processors=4,host.memory=16000"));
    j.todotally().running(1);
    // With four work items this gives 3 pending beside the 1 running, which matches the agenda
    // built below, where only item 0 runs.
    j.todotally().pending(kWorkPerJob - 1);
    j.cpustally().running(1);
    j.timesubmit(VnTime(850000000 + i));
    j.lastupdate(VnTime(850000100 + i));
    j.timestart(VnTime(850000050 + i));
    j.eta(VnTime(850003600 + i));
    j.data(VnString("(cmd=render -s QB_FRAME_START -e QB_FRAME_END,padding=4)"));
    for (int w = 0; w < kWorkPerJob; ++w) {
        VnWork* work = new VnWork();
        work->name(text("", 1001 + w));
        work->pid(j.id());
        work->id(w);
        work->status(VnStatus(w == 0 ? VnStatus::kRunning : VnStatus::kPending));
        work->host(VnString(w == 0 ? "node001" : ""));
        j.agenda().push(work);
    }
    VnSubjob* sj = new VnSubjob();
    sj->pid(j.id());
    sj->host(VnString("node001"));
    sj->status(VnStatus(VnStatus::kRunning));
    sj->allocations(VnString("host.processors=4"));
    j.subjobs().push(sj);
    VnCallback* cb = new VnCallback();
    cb->triggers(text("done-job-", i));
    cb->code(VnString("mail"));
    j.callbacks().push(cb);
}

const VnJobList& reply() {
    // Built on the first call and kept until the process ends, so both benchmarks share one list
    // and its heap is already in use before any decode is measured.
    static VnJobList* list = [] {
        VnJobList* l = new VnJobList();
        for (int i = 0; i < kJobs; ++i) {
            VnJob* j = new VnJob();
            fillJob(*j, i);
            l->push(j);
        }
        // Encodes once here, because the decode benchmark reads the packed bytes without packing
        // them itself.
        l->pack();
        return l;
    }();
    return *list;
}

void BM_DecodeJobList(benchmark::State& state) {
    const VnJobList& source = reply();
    const char* bytes = source.packContents();
    const int n = source.packSize();
    double retained = 0;
    for (auto _ : state) {
        // Read before the list is constructed, so the difference taken later includes whatever
        // heap the list itself holds.
        const size_t before = mallinfo2().uordblks;
        VnJobList jobs;
        jobs.unpack(bytes, n);
        // The length check, the heap reading and the freeing of the jobs stay out of the decode
        // time.
        state.PauseTiming();
        if (jobs.length() != kJobs) {
            state.SkipWithError("short decode");
        }
        // Overwritten in each iteration, so the counter reports the last decode and not an
        // average.
        retained = static_cast<double>(mallinfo2().uordblks - before) / kJobs;
        // Emptied while the clock is stopped, since the destructor runs only after timing resumes.
        jobs.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(n));
    state.counters["wire_bytes_per_job"] = static_cast<double>(n) / kJobs;
    state.counters["heap_bytes_per_job"] = retained;
}
BENCHMARK(BM_DecodeJobList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeJobList(benchmark::State& state) {
    // Packing needs a non-const list. The cast is valid because the shared object was itself
    // created non-const.
    VnJobList& source = const_cast<VnJobList&>(reply());
    for (auto _ : state) {
        source.pack();
        benchmark::DoNotOptimize(source.packContents());
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_EncodeJobList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
