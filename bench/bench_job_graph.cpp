// Compiling a job graph (a chain of n jobs, each waiting for the one before
// it) and reading a graph of n nodes from the binary object stream.
#include <benchmark/benchmark.h>

#include <string>

#include "model/VnJob.h"
#include "model/VnJobGraph.h"
#include "model/VnJobList.h"

namespace {

// Nodes are labelled "j0" to "j<n-1>", and each link names its two ends by those labels, so both
// must be spelled alike. With n = 3 the links are j0 to j1 and j1 to j2.
void fillChain(VnJobGraph& g, int n) {
    for (int i = 0; i < n; ++i) {
        VnJobNode* node = new VnJobNode();
        node->job().label(VnString(("j" + std::to_string(i)).c_str()));
        g.jobs().push(node);
        // The first node has no predecessor, so n nodes get n - 1 links.
        if (i > 0) {
            VnJobLink* link = new VnJobLink();
            link->startlabel(VnString(("j" + std::to_string(i - 1)).c_str()));
            link->endlabel(VnString(("j" + std::to_string(i)).c_str()));
            g.links().push(link);
        }
    }
}

void BM_JobGraphCompile(benchmark::State& state) {
    VnJobGraph g;
    fillChain(g, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new list each round keeps one round's jobs out of the next; its construction and
        // destruction are timed too.
        VnJobList out;
        g.compile(out);
        benchmark::DoNotOptimize(out.length());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JobGraphCompile)->Arg(10)->Arg(100)->Arg(1000);

void BM_JobGraphUnpack(benchmark::State& state) {
    VnJobGraph g;
    fillChain(g, static_cast<int>(state.range(0)));
    g.pack();
    // Packed and copied once before the loop, so the rounds time reading alone.
    const std::string bytes(g.packContents(), static_cast<size_t>(g.packSize()));
    for (auto _ : state) {
        VnJobGraph back;
        back.unpack(bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(back.jobs().length());
    }
    // Items are nodes, not rounds: 5 rounds of 100 nodes count as 500.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_JobGraphUnpack)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
