// bench-links: vnL2
// The GUI's full job load: util::doVnjobinfo of 100,000 jobs with the job
// list's 42 fields from a simulated farm (child process, loopback), taken
// apart in one run:
//
//   conversation       vnjobinfo: request, the farm's answer, the reply's
//                      transfer, inflate and decode into farm records
//   inflate + decode   the same reply frame inflated and decoded alone
//   conversion         the farm records into the GUI's job records
//
// each as a share of the whole (conversation + conversion), the conversion
// against zlib inflating the same reply, and doVnjobinfo itself. Run with TZ
// unset, as the program runs: dates are made without Qt's per-value
// local-time conversion.
//
// Run: build/bench/bench_farm_records (VN_BENCH_JOBS overrides the count).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchJobFarm.h"
#include "api/VnApiJobs.h"
#include "core/VnCompress.h"
#include "core/VnMessage.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmSim.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_JobLoadShares(benchmark::State& state) {
    if (!farm()->ok()) {
        state.SkipWithError("farm did not start");
        return;
    }
    using clock = std::chrono::steady_clock;
    const int jobs = jobCount();
    double conversation = 0, decode = 0, inflate = 0, conversion = 0, whole = 0;
    double withoutPackages = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        // The program's own call, for the whole.
        auto w0 = clock::now();
        {
            auto records = util::util::doVnjobinfo(listQuery());
            if (!records || records->size() != jobs) {
                state.SkipWithError("short reply");
                return;
            }
        }
        auto w1 = clock::now();

        // The conversation alone; its reply frame is kept for the parts.
        VnJobList list;
        VnQuery q = listQuery();
        auto c0 = clock::now();
        if (!vnjobinfo(q, list) || list.length() != jobs) {
            state.SkipWithError("short reply");
            return;
        }
        auto c1 = clock::now();

        // The conversion of those farm records.
        auto v0 = clock::now();
        {
            util::VornJobList converted;
            converted.reserve(jobs);
            for (int i = 0; i < list.length(); ++i) {
                converted.append(util::vornJobFromVnJob(list.get(i)));
            }
            benchmark::DoNotOptimize(converted.data());
        }
        auto v1 = clock::now();

        // The same conversion without the package texts, which the farm's
        // jobs all carry: what reading the package trees costs.
        state.PauseTiming();
        std::vector<VnString> texts;
        texts.reserve(static_cast<size_t>(list.length()));
        for (int i = 0; i < list.length(); ++i) {
            texts.push_back(list.get(i)->data());
            list.get(i)->data(VnString());
        }
        state.ResumeTiming();
        auto p0 = clock::now();
        {
            util::VornJobList converted;
            converted.reserve(jobs);
            for (int i = 0; i < list.length(); ++i) {
                converted.append(util::vornJobFromVnJob(list.get(i)));
            }
            benchmark::DoNotOptimize(converted.data());
        }
        auto p1 = clock::now();
        state.PauseTiming();
        for (int i = 0; i < list.length(); ++i) {
            list.get(i)->data(texts[static_cast<size_t>(i)]);
        }
        state.ResumeTiming();

        state.PauseTiming();
        VnMessage reply(2);
        VnJobList* copy = new VnJobList();
        for (int i = 0; i < list.length(); ++i) {
            copy->push(new VnJob(*list.get(i)));
        }
        reply.content(copy);
        reply.pack();
        int clen = 0;
        std::unique_ptr<char[]> compressed(
            VnCompress::compact(clen, reply.packContents(), reply.packSize()));
        const int length = reply.packSize();
        reply.clear();
        state.ResumeTiming();

        // zlib inflating the reply, then inflate + decode as a conversation.
        auto i0 = clock::now();
        {
            std::unique_ptr<char[]> out(new char[static_cast<size_t>(length)]);
            uLongf n = static_cast<uLongf>(length);
            ::uncompress(reinterpret_cast<Bytef*>(out.get()), &n,
                         reinterpret_cast<const Bytef*>(compressed.get()),
                         static_cast<uLong>(clen));
            benchmark::DoNotOptimize(out.get());
        }
        auto i1 = clock::now();
        auto d0 = clock::now();
        {
            VnMessage decoded;
            int len = length;
            std::unique_ptr<char[]> data(VnCompress::uncompact(len, compressed.get(), clen));
            if (!data || decoded.unpack(data.get(), len) != 0) {
                state.SkipWithError("decode failed");
                return;
            }
            state.PauseTiming();
            decoded.clear();
            state.ResumeTiming();
        }
        auto d1 = clock::now();

        whole += seconds(w1 - w0);
        conversation += seconds(c1 - c0);
        conversion += seconds(v1 - v0);
        withoutPackages += seconds(p1 - p0);
        inflate += seconds(i1 - i0);
        decode += seconds(d1 - d0);
        ratios.push_back(seconds(v1 - v0) / seconds(i1 - i0));
    }
    const double n = static_cast<double>(state.iterations());
    const double total = conversation + conversion;
    state.counters["doVnjobinfo_s"] = whole / n;
    state.counters["conversation_s"] = conversation / n;
    state.counters["share_conversation_wait"] = (conversation - decode) / total;
    state.counters["share_inflate_decode"] = decode / total;
    state.counters["share_conversion"] = conversion / total;
    state.counters["conversion_us_per_job"] = conversion / n / jobs * 1e6;
    std::sort(ratios.begin(), ratios.end());
    state.counters["conversion_over_inflate"] = ratios[ratios.size() / 2];
    state.counters["inflate_s"] = inflate / n;
    state.counters["conversion_without_packages_us_per_job"] = withoutPackages / n / jobs * 1e6;
}
BENCHMARK(BM_JobLoadShares)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    farm();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete farm();
    return 0;
}
