// Small command conversations against the simulated farm over loopback: one
// shove of one job per conversation, the GUI's most frequent job action.
// Each conversation is a whole API call: fresh client (settings read from
// the file), one compressed request frame, the supervisor applying the
// command to its farm, one result frame back.
//
// Run: build/bench/bench_commands
// The figure is the counter "conversations_per_second".
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "TempFolder.h"
#include "api/VnApi.h"
#include "api/VnApiCommands.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "model/VnJob.h"

namespace {

void noPause(int) {}

// A farm on free loopback ports and the client settings pointing at it,
// kept for the length of the benchmark.
class BenchFarm {
public:
    BenchFarm() {
        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = 0;
        o.workerPort = 0;
        o.state.jobs = 50;
        sim_.reset(new FarmSim(o));
        ok_ = !folder_.path().empty() && sim_->start();
        if (!ok_) {
            return;
        }
        const std::string conf = folder_.file("vn.conf");
        std::ofstream(conf) << "supervisor_host = 127.0.0.1\nsupervisor_port = "
                            << sim_->supervisorPort() << "\nworker_port = " << sim_->workerPort()
                            << "\nclient_timeout = 5000\n";
        VnClient::settings(VnString(conf.c_str()), VnEnv());
        VnClient::tempdir(VnString(folder_.path()));
        VnClient::pause(noPause);
        vnsetsupervisor(VnString("127.0.0.1"));
        auto lock = sim_->lock();
        VnJob* job = sim_->state().jobs().get(0);
        job->user(vncurrentuser());
        jobId_ = job->id();
    }
    ~BenchFarm() {
        if (sim_) {
            sim_->stop();
        }
        vnsetsupervisor(VnString());
        VnClient::pause(nullptr);
        VnClient::tempdir(VnString());
        VnClient::resetSettings();
    }
    bool ok() const { return ok_; }
    int jobId() const { return jobId_; }

private:
    vntest::TempFolder folder_{"bench_commands"};
    std::unique_ptr<FarmSim> sim_;
    bool ok_ = false;
    int jobId_ = -1;
};

void BM_ShoveOneJob(benchmark::State& state) {
    BenchFarm farm;
    if (!farm.ok()) {
        state.SkipWithError("the simulated farm did not start");
        return;
    }
    VnCommand command;
    command.jobids().push(new VnJobId(farm.jobId()));
    command.restrictions(0);
    int failed = 0;
    for (auto _ : state) {
        VnJobIdList reached;
        if (!vnshove(command, reached) || reached.length() != 1) {
            ++failed;
        }
        benchmark::DoNotOptimize(reached.length());
    }
    if (failed > 0) {
        state.SkipWithError("some conversations failed");
    }
    state.counters["conversations_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ShoveOneJob)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
