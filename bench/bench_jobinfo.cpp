// The GUI's main road: a job query of 100,000 jobs with the job list's 42
// fields, answered by a simulated farm over loopback.
//
//   BM_JobInfoLoopback   wall time of one vnjobinfo call and the client's
//                        peak resident memory per job (the farm runs in a
//                        child process, so only the client is measured).
//   BM_DecodeVsInflateCold / Warm
//                        inflating and decoding that reply frame into a job
//                        list (into the memory the thread keeps for replies,
//                        as a conversation does) against zlib's and
//                        libdeflate's inflate of the same frame into fresh
//                        memory, alternated; median ratios, and the heap the
//                        decoded jobs keep against the decompressed reply's
//                        size. Cold: the allocator hands freed memory back
//                        before every round (a later reload of a process
//                        whose heap gave it back); warm: it keeps it.
//   BM_ColdProcessZlib / BM_ColdProcessDecode
//                        one round in a process that has done nothing
//                        else: zlib's inflate of the frame, or the inflate
//                        and decode of a conversation (into the thread's
//                        reply memory, made for it). With VN_BENCH_FRAME
//                        naming a file, a process that finds no such file
//                        asks the farm and writes the frame there; one that
//                        finds it reads it and starts no farm, so it keeps
//                        no memory of a conversation. Run each in processes
//                        of its own, alternated, e.g. VN_BENCH_FRAME=f
//                        bench_jobinfo --benchmark_filter=BM_ColdProcessZlib
//   BM_FarmAnswerVsClientDecode
//                        the farm answering the query in this process
//                        (selection and packing straight from its records, compression as its
//                        serving threads do it) against the client's inflate
//                        and decode of that frame, alternated.
//
// Run: build/bench/bench_jobinfo (VN_BENCH_JOBS overrides the job count).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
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
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchJobFarm.h"
#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnCompress.h"
#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"
#include "farmsim/FarmSimPool.h"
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
    state.counters["peak_bytes_per_job"] = static_cast<double>(peakKiB() - before) * 1024.0 / jobs;
    state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(BM_JobInfoLoopback)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reply frame as the farm sends it: the packed message, compressed.
struct Frame {
    std::vector<char> compressed;
    int length = 0;
};

// The frame file of the cold-process rounds, or null.
const char* frameFile() {
    const char* path = std::getenv("VN_BENCH_FRAME");
    return path && *path ? path : nullptr;
}

bool frameFileExists() {
    return frameFile() && ::access(frameFile(), R_OK) == 0;
}

const Frame& replyFrame() {
    static Frame* frame = [] {
        Frame* f = new Frame();
        if (frameFileExists()) {
            std::ifstream in(frameFile(), std::ios::binary);
            in.read(reinterpret_cast<char*>(&f->length), sizeof(f->length));
            f->compressed.assign(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
            if (f->compressed.empty() || f->length <= 0) {
                f->length = 0;
            }
            return f;
        }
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
        std::unique_ptr<char[]> c(
            VnCompress::compact(clen, reply.packContents(), reply.packSize()));
        f->compressed.assign(c.get(), c.get() + clen);
        f->length = reply.packSize();
        if (frameFile()) {
            std::ofstream out(frameFile(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(&f->length), sizeof(f->length));
            out.write(f->compressed.data(), static_cast<std::streamsize>(f->compressed.size()));
        }
        return f;
    }();
    return *frame;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Fresh memory for every round, as a process's first reload gets: what the
// last round freed goes back to the system first.
void coldHeap() {
    ::malloc_trim(0);
}

// Memory kept by the allocator between rounds, as a process that has
// reloaded before (or runs with an allocator that keeps its heap) gets.
void warmHeap() {
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
}

// The reply inflated by zlib alone, the baseline; false when it fails.
bool zlibInflate(const Frame& frame) {
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(frame.length)]);
    uLongf n = static_cast<uLongf>(frame.length);
    const bool ok = ::uncompress(reinterpret_cast<Bytef*>(out.get()), &n,
                                 reinterpret_cast<const Bytef*>(frame.compressed.data()),
                                 static_cast<uLong>(frame.compressed.size())) == Z_OK;
    benchmark::DoNotOptimize(out.get());
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Inflating and decoding the reply frame into a job list against zlib's
// and libdeflate's inflate of the same frame, the three alternated.
void decodeAgainstInflate(benchmark::State& state, bool warm) {
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("no reply frame");
        return;
    }
    if (warm) {
        warmHeap();
    }
    const int jobs = jobCount();
    std::vector<double> zlibRatios;
    std::vector<double> deflateRatios;
    std::vector<double> decodeTimes;
    double heapRatio = 0;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    bool first = true;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        if (!warm) {
            coldHeap();
        }
        // zlib alone.
        auto t0 = clock::now();
        {
            if (!zlibInflate(frame)) {
                state.SkipWithError("zlib failed");
                return;
            }
        }
        auto t1 = clock::now();
        if (!warm) {
            coldHeap();
        }
        // libdeflate alone.
        auto t2 = clock::now();
        {
            std::unique_ptr<char[]> out(new char[static_cast<size_t>(frame.length)]);
            if (libdeflate_zlib_decompress(d, frame.compressed.data(), frame.compressed.size(),
                                           out.get(), static_cast<size_t>(frame.length),
                                           nullptr) != LIBDEFLATE_SUCCESS) {
                state.SkipWithError("libdeflate failed");
                return;
            }
            benchmark::DoNotOptimize(out.get());
        }
        auto t3 = clock::now();
        if (!warm) {
            coldHeap();
        }
        // Inflate and decode into a job list, as a conversation does: into
        // the memory the thread keeps for replies (a process's later
        // reloads find it there, whatever the allocator gave back).
        const size_t heapBefore = mallinfo2().uordblks;
        auto t4 = clock::now();
        VnMessage reply;
        {
            int len = frame.length;
            const char* data = VnCompress::uncompactKept(len, frame.compressed.data(),
                                                         static_cast<int>(frame.compressed.size()));
            if (!data || reply.unpack(data, len) != 0) {
                state.SkipWithError("decode failed");
                return;
            }
        }
        auto t5 = clock::now();
        state.PauseTiming();
        const VnJobList* list = dynamic_cast<const VnJobList*>(reply.content());
        if (list == nullptr || list->length() != jobs) {
            state.SkipWithError("short decode");
            return;
        }
        heapRatio = static_cast<double>(mallinfo2().uordblks - heapBefore) / frame.length;
        reply.clear();
        state.ResumeTiming();
        if (warm && first) {
            first = false;  // the round that faulted the memory in
            continue;
        }
        zlibRatios.push_back(seconds(t5 - t4) / seconds(t1 - t0));
        deflateRatios.push_back(seconds(t5 - t4) / seconds(t3 - t2));
        decodeTimes.push_back(seconds(t5 - t4));
    }
    libdeflate_free_decompressor(d);
    state.counters["over_zlib"] = median(zlibRatios);
    state.counters["over_libdeflate"] = median(deflateRatios);
    state.counters["decode_ms"] = median(decodeTimes) * 1e3;
    state.counters["heap_over_reply"] = heapRatio;
    state.counters["reply_bytes"] = frame.length;
}

void BM_DecodeVsInflateCold(benchmark::State& state) {
    decodeAgainstInflate(state, false);
}
BENCHMARK(BM_DecodeVsInflateCold)->Unit(benchmark::kMillisecond)->Iterations(9);

// One round in a fresh process: the frame is read from VN_BENCH_FRAME
// before the timing, so the process has never inflated or decoded a reply.
void coldProcessRound(benchmark::State& state, bool decode) {
    if (!frameFileExists()) {
        state.SkipWithError("VN_BENCH_FRAME names no frame file (a first run writes it)");
        return;
    }
    const Frame& frame = replyFrame();
    if (frame.length == 0) {
        state.SkipWithError("unreadable frame file");
        return;
    }
    const int jobs = jobCount();
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        if (decode) {
            VnMessage reply;
            int len = frame.length;
            const char* data = VnCompress::uncompactKept(len, frame.compressed.data(),
                                                         static_cast<int>(frame.compressed.size()));
            if (!data || reply.unpack(data, len) != 0) {
                state.SkipWithError("decode failed");
                return;
            }
            const auto t1 = clock::now();
            const VnJobList* list = dynamic_cast<const VnJobList*>(reply.content());
            if (list == nullptr || list->length() != jobs) {
                state.SkipWithError("short decode");
                return;
            }
            state.counters["round_ms"] = seconds(t1 - t0) * 1e3;
            state.PauseTiming();
            reply.clear();
            state.ResumeTiming();
        } else {
            if (!zlibInflate(frame)) {
                state.SkipWithError("zlib failed");
                return;
            }
            state.counters["round_ms"] = seconds(clock::now() - t0) * 1e3;
        }
    }
}

void BM_ColdProcessZlib(benchmark::State& state) {
    coldProcessRound(state, false);
}
BENCHMARK(BM_ColdProcessZlib)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ColdProcessDecode(benchmark::State& state) {
    coldProcessRound(state, true);
}
BENCHMARK(BM_ColdProcessDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

// The farm's side of the query (selecting the records and packing them
// into the reply, compressing it as the serving threads do) against the client's
// side (inflating and decoding the frame), alternated in one process.
void BM_FarmAnswerVsClientDecode(benchmark::State& state) {
    FarmSimOptions o;
    o.state.jobs = jobCount();
    o.state.instances = 1;
    o.state.workItems = 4;
    o.state.workers = 64;
    FarmSim sim(o);  // not started: no ports, answered in this thread
    // Argument 1: compressed as the serving threads do; 0: zlib's default
    // level for every size (the form before they compressed big replies
    // with libdeflate).
    VnCompress::fastLargeInputs(state.range(0) ? int(FarmSimPool::kFastFrameBytes) : 0,
                                FarmSimPool::kFastFrameLevel);
    FarmSimPeer peer;
    peer.side = FarmSimPeer::kSupervisor;
    std::vector<double> ratios;
    std::vector<double> handle;
    std::vector<double> pack;
    std::vector<double> compress;
    std::vector<double> decode;
    double compressed = 0;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        VnMessage request(100);
        request.content(new VnQuery(listQuery()));
        VnMessage reply;
        auto t0 = clock::now();
        sim.dispatch(request, reply, peer);  // packs a query's reply too
        auto t1 = clock::now();
        FarmSim::packReply(reply);
        auto t2 = clock::now();
        int clen = 0;
        std::unique_ptr<char[]> frame(
            VnCompress::compact(clen, reply.packContents(), reply.packSize()));
        auto t3 = clock::now();
        const int length = reply.packSize();
        reply.clear();
        VnMessage got;
        auto t4 = clock::now();
        {
            int len = length;
            const char* data = VnCompress::uncompactKept(len, frame.get(), clen);
            if (!data || got.unpack(data, len) != 0) {
                state.SkipWithError("decode failed");
                return;
            }
        }
        auto t5 = clock::now();
        got.clear();
        compressed = clen;
        handle.push_back(seconds(t1 - t0));
        pack.push_back(seconds(t2 - t1));
        compress.push_back(seconds(t3 - t2));
        decode.push_back(seconds(t5 - t4));
        ratios.push_back(seconds(t3 - t0) / seconds(t5 - t4));
    }
    VnCompress::fastLargeInputs(0, 1);
    state.counters["farm_over_client"] = median(ratios);
    // The farm packs a query's reply while it holds its records: selection
    // and packing are one figure; pack_ms is what packing is left after it.
    state.counters["select_pack_ms"] = median(handle) * 1e3;
    state.counters["pack_ms"] = median(pack) * 1e3;
    state.counters["compress_ms"] = median(compress) * 1e3;
    state.counters["client_decode_ms"] = median(decode) * 1e3;
    state.counters["compressed_bytes"] = compressed;
}
BENCHMARK(BM_FarmAnswerVsClientDecode)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Last: it changes the allocator's thresholds for the rest of the process.
void BM_DecodeVsInflateWarm(benchmark::State& state) {
    decodeAgainstInflate(state, true);
}
BENCHMARK(BM_DecodeVsInflateWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // A process that reads its frame from a file asks no farm.
    const bool withFarm = !frameFileExists();
    if (withFarm) {
        farm();
        if (frameFile()) {
            replyFrame();  // writes the frame file for the cold rounds
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (withFarm) {
        delete farm();
    }
    return 0;
}
