// The value texts are produced and read for every row of a job or worker list
// (times of submission, start and completion, worker addresses), so they must
// stay cheap; the debug stream is taken by every thread that reports.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "core/VnAddress.h"
#include "core/VnDebug.h"
#include "core/VnError.h"
#include "core/VnMacAddress.h"
#include "core/VnTime.h"

namespace {

void setUtc() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

void BM_TimeAscii(benchmark::State& state) {
    setUtc();
    const VnTime t(850000000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.ascii());
    }
}
BENCHMARK(BM_TimeAscii);

void BM_TimeParse(benchmark::State& state) {
    setUtc();
    const VnString text("Dec 16, 2026 23:59:59");
    VnTime t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.ascii_utc(text));
    }
}
BENCHMARK(BM_TimeParse);

void BM_TimeCounter(benchmark::State& state) {
    const VnTime t(7300);
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.counter());
    }
}
BENCHMARK(BM_TimeCounter);

void BM_AddressParseAndPrint(benchmark::State& state) {
    const VnString text("192.168.001.010");
    for (auto _ : state) {
        VnAddress a(text);
        benchmark::DoNotOptimize(a.stringvalue());
    }
}
BENCHMARK(BM_AddressParseAndPrint);

void BM_MacNormalise(benchmark::State& state) {
    const VnString text("0:1b:21:a:b:c");
    for (auto _ : state) {
        VnMacAddress m(text);
        benchmark::DoNotOptimize(m.blank());
    }
}
BENCHMARK(BM_MacNormalise);

void BM_ErrorText(benchmark::State& state) {
    VnError e(37);
    e.set("ERROR", "Connection refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.value());
    }
}
BENCHMARK(BM_ErrorText);

// Records from 1 and 4 threads: each record opens and closes its file, as
// several processes may share one log.
void BM_DebugRecordToFile(benchmark::State& state) {
    static VnDebug* debug = [] {
        auto* d = new VnDebug();
        // Opened and closed per record like a real log, but leaves nothing.
        d->filename(VnString("/dev/null"));
        return d;
    }();
    for (auto _ : state) {
        debug->lock();
        *debug << "INFO: record " << 42 << "\n";
        debug->unlock();
    }
}
BENCHMARK(BM_DebugRecordToFile)->Threads(1)->Threads(4);

}  // namespace
