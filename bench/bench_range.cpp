// Range expansion and printing must stay linear: agendas of a million frames
// and id lists of a hundred thousand entries are built element by element.
#include <benchmark/benchmark.h>

#include <string>

#include "core/VnRange.h"
#include "core/VnStringList.h"

namespace {

void BM_ExpandMillionRun(benchmark::State& state) {
    const VnString text("1-1000000");
    for (auto _ : state) {
        VnRange r(text);
        benchmark::DoNotOptimize(r.length());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ExpandMillionRun)->Unit(benchmark::kMillisecond);

// A comma list of 100,000 single frames (every other number, so no item is
// a run): the parser appends one element per item.
VnString makeList(int n) {
    std::string s;
    s.reserve(static_cast<size_t>(n) * 8);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ',';
        s += std::to_string(2 * i + 1);
    }
    return VnString(s.c_str());
}

void BM_ExpandHundredThousandList(benchmark::State& state) {
    const VnString text = makeList(100000);
    for (auto _ : state) {
        VnRange r(text);
        benchmark::DoNotOptimize(r.length());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ExpandHundredThousandList)->Unit(benchmark::kMillisecond);

void BM_AddFrameByFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VnRange r;
        for (int i = 0; i < n; ++i)
            r.add(i);
        benchmark::DoNotOptimize(r.length());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddFrameByFrame)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

void BM_ValueOfHundredThousandList(benchmark::State& state) {
    const VnString text = makeList(100000);
    for (auto _ : state) {
        VnRange r(text);
        VnString v = r.value();
        benchmark::DoNotOptimize(v.length());
    }
}
BENCHMARK(BM_ValueOfHundredThousandList)->Unit(benchmark::kMillisecond);

void BM_ChunkMillion(benchmark::State& state) {
    const VnString text("1-1000000");
    for (auto _ : state) {
        VnRange r(text);
        VnStringList out;
        r.chunk(10, out);
        benchmark::DoNotOptimize(out.length());
    }
}
BENCHMARK(BM_ChunkMillion)->Unit(benchmark::kMillisecond);

void BM_BinaryMillion(benchmark::State& state) {
    const VnString text("1-1000000");
    for (auto _ : state) {
        VnRange r(text);
        r.binary();
        benchmark::DoNotOptimize(r.get(2));
    }
}
BENCHMARK(BM_BinaryMillion)->Unit(benchmark::kMillisecond);

// Hostile input is refused quickly rather than allocated.
void BM_RefuseHugeRange(benchmark::State& state) {
    const VnString text("1-2000000000");
    for (auto _ : state) {
        VnRange r(text);
        benchmark::DoNotOptimize(r.length());
    }
}
BENCHMARK(BM_RefuseHugeRange);

}  // namespace
