// Packing and unpacking a list of 100,000 small records (host name entries of
// three fields each) through the binary object stream, and a list of texts:
// the shape of a large worker or job-id reply.
#include <benchmark/benchmark.h>

#include <string>

#include "core/VnHostname.h"
#include "core/VnHostnameList.h"
#include "core/VnStringList.h"
#include "support/BenchSize.h"

namespace {

// The fill loops and the item rates share this count, so the rates stay right when it changes.
const int kRecords = vnbench::benchSize(100000, 1000);

// Overloaded on the list type so that the templates below can call fill(list) for either list;
// another list type needs its own overload.
void fill(VnHostnameList& list) {
    for (int i = 0; i < kRecords; ++i) {
        VnString host("render");
        host += i;
        list.push(new VnHostname(host, 50011, i));
    }
}

void fill(VnStringList& list) {
    for (int i = 0; i < kRecords; ++i) {
        VnString* text = new VnString("job-");
        *text += i;
        list.push(text);
    }
}

template <class List>
void BM_Pack(benchmark::State& state) {
    List list;
    fill(list);
    // The list is filled before the timed loop, so building the records is not measured; each pass
    // packs the same unchanged list again.
    for (auto _ : state) {
        list.pack();
        benchmark::DoNotOptimize(list.packContents());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(list.packSize()));
}

template <class List>
void BM_Unpack(benchmark::State& state) {
    List source;
    fill(source);
    source.pack();
    // Built from pointer and length, so zero bytes inside the packed data do not cut the copy
    // short.
    const std::string bytes(source.packContents(), static_cast<size_t>(source.packSize()));
    for (auto _ : state) {
        // A new list each pass starts empty; its construction and destruction count in the
        // measured time.
        List list;
        list.unpack(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(list.length());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_TEMPLATE(BM_Pack, VnHostnameList)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Unpack, VnHostnameList)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Pack, VnStringList)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Unpack, VnStringList)->Unit(benchmark::kMillisecond);

}  // namespace
