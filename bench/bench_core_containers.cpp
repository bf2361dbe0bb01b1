// Throughput of the client library's string list and string hash in their
// binary and XML forms, and of hash insertion and lookup.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/VnString.h"
#include "core/VnStringHash.h"
#include "core/VnStringList.h"
#include "support/BenchSize.h"

namespace {

// Appends n heap-made strings, each the prefix followed by its index, so no two entries of the
// list are alike. Every benchmark of the list calls it before its timed loop, which keeps the cost
// of making the strings out of the figures.
void fillList(VnStringList& l, int n) {
    for (int i = 0; i < n; ++i) {
        VnString* s = new VnString("host-");
        *s += i;
        l.push(s);
    }
}

void BM_StringListPack(benchmark::State& state) {
    VnStringList l;
    fillList(l, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        l.pack();
        benchmark::DoNotOptimize(l.packContents());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Read once after the loop: the list does not change between passes, so the size of the last
    // pack stands for each of them.
    state.SetBytesProcessed(state.iterations() * l.packSize());
}
BENCHMARK(BM_StringListPack)->Arg(vnbench::benchSize(100000, 1000));

void BM_StringListUnpack(benchmark::State& state) {
    VnStringList src;
    fillList(src, static_cast<int>(state.range(0)));
    src.pack();
    // The packed form is copied into a buffer of its own, and each pass unpacks those same bytes.
    std::vector<char> bytes(src.packContents(), src.packContents() + src.packSize());
    for (auto _ : state) {
        // A fresh list per pass, so its construction and destruction are timed along with the
        // unpacking.
        VnStringList l;
        benchmark::DoNotOptimize(l.unpack(bytes.data(), static_cast<int>(bytes.size())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_StringListUnpack)->Arg(vnbench::benchSize(100000, 1000));

void BM_StringListXmlRoundTrip(benchmark::State& state) {
    VnStringList src;
    fillList(src, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        src.packXML();
        std::vector<char> text;
        // The packed XML is put between an opening and a closing tag before it is read back. The
        // sizeof of a literal counts its ending null, hence the - 1: head has 7 characters and a
        // sizeof of 8, and a null must not land in the middle of the text.
        const char head[] = "<pack>\n";
        const char tail[] = "\n</pack>";
        text.insert(text.end(), head, head + sizeof head - 1);
        text.insert(text.end(), src.packContents(), src.packContents() + src.packSize());
        text.insert(text.end(), tail, tail + sizeof tail - 1);
        VnStringList back;
        benchmark::DoNotOptimize(back.unpackXML(text.data(), static_cast<int>(text.size())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringListXmlRoundTrip)->Arg(vnbench::benchSize(100000, 1000));

void BM_StringHashSetGet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The keys are built ahead of the loop and used for both setting and getting; the values are
    // allocated inside it and so are part of the time.
    std::vector<VnString> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        keys.emplace_back(VnString("worker") + i);
    }
    for (auto _ : state) {
        // Starting from an empty hash makes each pass pay for all n insertions again.
        VnStringHash h;
        for (int i = 0; i < n; ++i) {
            h.set(new VnString(i), keys[static_cast<size_t>(i)]);
        }
        int found = 0;
        for (int i = 0; i < n; ++i) {
            found += h.get(keys[static_cast<size_t>(i)]) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    // One item is a key that is both set and looked up, so a pass does 2n hash calls but counts n
    // items.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringHashSetGet)->Arg(vnbench::benchSize(100000, 1000));

}  // namespace
