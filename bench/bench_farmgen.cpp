// Making a simulated farm: 100,000 jobs (4 instances, 10 work items each,
// 8 workers, the program's defaults) from the seed, and one tick of the
// grown farm. Reports the resident memory the farm took per job.
//
//   build/bench/bench_farmgen
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/VnTime.h"
#include "farmsim/FarmState.h"
#include "support/BenchSize.h"

namespace {

// Resident memory of the process in bytes (from /proc/self/statm).
long long residentBytes() {
    std::ifstream in("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    in >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

FarmStateOptions options(int jobs) {
    FarmStateOptions o;
    o.jobs = jobs;
    o.startTime = static_cast<int>(1767225600 - VnTime::kEpoch);
    return o;
}

void BM_GenerateFarm(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    long long grown = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const long long before = residentBytes();
        std::unique_ptr<FarmState> farm(new FarmState(options(jobs)));
        grown = residentBytes() - before;
        benchmark::DoNotOptimize(farm->jobs().length());
        state.PauseTiming();
        farm.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_job"] = static_cast<double>(grown) / jobs;
    state.counters["jobs_per_s"] = benchmark::Counter(
        static_cast<double>(jobs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GenerateFarm)
    ->Arg(vnbench::benchSize(100000, 1000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_TickGrownFarm(benchmark::State& state) {
    FarmState farm(options(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        farm.tick(30);
    }
}
BENCHMARK(BM_TickGrownFarm)
    ->Arg(vnbench::benchSize(100000, 1000))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
