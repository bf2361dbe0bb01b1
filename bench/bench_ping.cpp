// Ping conversations (tag 400) against the simulated farm on loopback: one
// whole client conversation per ping (settings read, request stamped and
// packed, a fresh TCP connection, compressed frame out and back, reply
// decoded). Reports conversations per second.
//
//   bench/bench_ping --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"

namespace {

const int kPing = 400;
const int kConversations = 10000;

// One farm for the whole run, on free 127.0.0.1 ports, and client settings
// in a private folder that point at it.
struct Farm {
    Farm() {
        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = 0;
        o.workerPort = 0;
        o.state.jobs = 4;
        o.state.workers = 2;
        sim.reset(new FarmSim(o));
        ok = sim->start();
        const char* base = ::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/vnbenchpingXXXXXX";
        std::unique_ptr<char[]> name(new char[t.size() + 1]);
        t.copy(name.get(), t.size());
        name[t.size()] = '\0';
        if (::mkdtemp(name.get()) == nullptr) {
            ok = false;
            return;
        }
        dir = name.get();
        conf = dir + "/vn.conf";
        VnFile::save(VnString(conf.c_str()),
                     VnString(("supervisor_host = 127.0.0.1\nsupervisor_port = " +
                               std::to_string(sim->supervisorPort()) + "\n")
                                  .c_str()));
        VnClient::settings(VnString(conf.c_str()), VnEnv());
        VnClient::tempdir(VnString(dir.c_str()));
        // The ping path writes no debug records; anything else stays out of
        // the terminal.
        vn_debug_filename(VnString((dir + "/debug.log").c_str()), 0);
    }
    ~Farm() {
        sim->stop();
        VnFile::remove(VnString(conf.c_str()));
        VnFile::remove(VnString((dir + "/debug.log").c_str()));
        ::rmdir(dir.c_str());
    }
    std::unique_ptr<FarmSim> sim;
    std::string dir;
    std::string conf;
    bool ok = false;
};

Farm& farm() {
    static Farm f;
    return f;
}

void BM_PingConversations(benchmark::State& state) {
    Farm& f = farm();
    if (!f.ok) {
        state.SkipWithError("the simulated farm did not start");
        return;
    }
    long long failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kConversations; ++i) {
            VnClient client;
            VnMessage request(kPing);
            VnMessage reply;
            if (!client.converseSupervisor(request, reply)) {
                ++failed;
            }
            benchmark::DoNotOptimize(reply.tag());
        }
    }
    state.counters["conversations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kConversations, benchmark::Counter::kIsRate);
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_PingConversations)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
