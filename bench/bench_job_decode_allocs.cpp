// Heap allocations per decoded job: the job list of the GUI's job query
// (the list's 42 fields, from a simulated farm of VN_BENCH_JOBS jobs) packed
// once, then unpacked with every operator new of this process counted.
//
//   BM_JobDecodeAllocations   allocs_per_job and bytes_per_job of one
//                             decode, and its time.
//
// Run: build/bench/bench_job_decode_allocs (VN_BENCH_JOBS overrides the job
// count).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchJobFarm.h"
#include "api/VnApiJobs.h"
#include "farmsim/FarmSim.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {
std::atomic<long long> gAllocs{0};
std::atomic<long long> gBytes{0};

void* counted(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
}  // namespace

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void BM_JobDecodeAllocations(benchmark::State& state) {
    if (!farm()->ok()) {
        state.SkipWithError("farm did not start");
        return;
    }
    const int jobs = jobCount();
    std::vector<char> bytes;
    {
        VnQuery q = listQuery();
        VnJobList list;
        if (!vnjobinfo(q, list) || list.length() != jobs) {
            state.SkipWithError("short reply");
            return;
        }
        list.pack();
        bytes.assign(list.packContents(), list.packContents() + list.packSize());
    }
    long long allocs = 0;
    long long allocBytes = 0;
    for (auto _ : state) {
        VnJobList decoded;
        const long long a0 = gAllocs.load();
        const long long b0 = gBytes.load();
        if (decoded.unpack(bytes.data(), static_cast<int>(bytes.size())) != 0 ||
            decoded.length() != jobs) {
            state.SkipWithError("decode failed");
            return;
        }
        allocs = gAllocs.load() - a0;
        allocBytes = gBytes.load() - b0;
        state.PauseTiming();
        decoded.clear();
        state.ResumeTiming();
    }
    state.counters["allocs_per_job"] = static_cast<double>(allocs) / jobs;
    state.counters["bytes_per_job"] = static_cast<double>(allocBytes) / jobs;
}
BENCHMARK(BM_JobDecodeAllocations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    farm();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete farm();
    return 0;
}
