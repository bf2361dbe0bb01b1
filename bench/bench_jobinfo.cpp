// The GUI's main road: a job query of 100,000 jobs with the job list's 42
// fields, answered by a simulated farm over loopback.
//
//   BM_JobInfoLoopback   wall time of one vnjobinfo call and the client's
//                        peak resident memory per job (the farm runs in a
//                        child process, so only the client is measured).
//   BM_DecodeVsInflate   inflating and decoding that reply frame into a job
//                        list against zlib inflating the same frame,
//                        alternated; the median ratio of the two times, and
//                        the heap the 100,000 decoded jobs keep against the
//                        decompressed reply's size.
//
// Run: build/bench/bench_jobinfo (VN_BENCH_JOBS overrides the job count).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnCompress.h"
#include "core/VnMessage.h"
#include "BenchJobFarm.h"
#include "farmsim/FarmSim.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_JobInfoLoopback(benchmark::State& state) {
    if (!farm()->ok()) {
        state.SkipWithError("farm did not start");
        return;
    }
    const int jobs = jobCount();
    const long before = residentKiB();
    for (auto _ : state) {
        VnQuery q = listQuery();
        VnJobList list;
        if (!vnjobinfo(q, list) || list.length() != jobs) {
            state.SkipWithError("short reply");
            return;
        }
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
    state.counters["peak_bytes_per_job"] =
        static_cast<double>(peakKiB() - before) * 1024.0 / jobs;
    state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(BM_JobInfoLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reply frame as the farm sends it: the packed message, compressed.
struct Frame {
    std::vector<char> compressed;
    int length = 0;
};

const Frame& replyFrame() {
    static Frame* frame = [] {
        Frame* f = new Frame();
        VnQuery q = listQuery();
        VnJobList* list = new VnJobList();
        if (!farm()->ok() || !vnjobinfo(q, *list)) {
            delete list;
            return f;
        }
        VnMessage reply(2);
        reply.content(list);  // the message deletes it
        reply.pack();
        int clen = 0;
        std::unique_ptr<char[]> c(VnCompress::compact(clen, reply.packContents(), reply.packSize()));
        f->compressed.assign(c.get(), c.get() + clen);
        f->length = reply.packSize();
        return f;
    }();
    return *frame;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_DecodeVsInflate(benchmark::State& state) {
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("no reply frame");
        return;
    }
    const int jobs = jobCount();
    std::vector<double> ratios;
    double decodeSeconds = 0;
    double heapRatio = 0;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        // zlib alone.
        auto t0 = clock::now();
        {
            std::unique_ptr<char[]> out(new char[static_cast<size_t>(frame.length)]);
            uLongf n = static_cast<uLongf>(frame.length);
            if (::uncompress(reinterpret_cast<Bytef*>(out.get()), &n,
                             reinterpret_cast<const Bytef*>(frame.compressed.data()),
                             static_cast<uLong>(frame.compressed.size())) != Z_OK) {
                state.SkipWithError("zlib failed");
                return;
            }
            benchmark::DoNotOptimize(out.get());
        }
        auto t1 = clock::now();
        // Inflate and decode into a job list, as a conversation does.
        const size_t heapBefore = mallinfo2().uordblks;
        auto t2 = clock::now();
        VnMessage reply;
        {
            int len = frame.length;
            std::unique_ptr<char[]> data(VnCompress::uncompact(
                len, frame.compressed.data(), static_cast<int>(frame.compressed.size())));
            if (!data || reply.unpack(data.get(), len) != 0) {
                state.SkipWithError("decode failed");
                return;
            }
        }
        auto t3 = clock::now();
        state.PauseTiming();
        const VnJobList* list = dynamic_cast<const VnJobList*>(reply.content());
        if (list == nullptr || list->length() != jobs) {
            state.SkipWithError("short decode");
            return;
        }
        heapRatio = static_cast<double>(mallinfo2().uordblks - heapBefore) / frame.length;
        reply.clear();
        state.ResumeTiming();
        ratios.push_back(seconds(t3 - t2) / seconds(t1 - t0));
        decodeSeconds += seconds(t3 - t2);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["heap_over_reply"] = heapRatio;
    state.counters["reply_bytes"] = frame.length;
    state.counters["decode_MB_per_s"] =
        ratios.empty() ? 0 : frame.length * static_cast<double>(ratios.size()) / decodeSeconds / 1e6;
}
BENCHMARK(BM_DecodeVsInflate)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    farm();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete farm();
    return 0;
}
