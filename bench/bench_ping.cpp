// Ping conversations (tag 400) against the simulated farm on loopback: one
// whole client conversation per ping (settings read, request stamped and
// packed, a fresh TCP connection, compressed frame out and back, reply
// decoded). Reports conversations per second, and the client's processor
// time per conversation beside that of a minimal C client (connect, send
// 100 bytes, receive 100 bytes, close) against a minimal server in the same
// run: the floor a conversation is measured against.
//
//   bench/bench_ping --benchmark_counters_tabular=true

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"
#include "support/BenchSize.h"

namespace {

const int kPing = 400;
const int kConversations = vnbench::benchSize(10000, 300);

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
        if (folder.path().empty()) {
            ok = false;
            return;
        }
        dir = folder.path();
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
    ~Farm() { sim->stop(); }
    vntest::TempFolder folder{"vnbenchping"};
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

// Four clients at once, each with its own conversations (as four GUI
// threads or programs would): conversations per second of the four together.
void BM_PingFourClients(benchmark::State& state) {
    Farm& f = farm();
    if (!f.ok) {
        state.SkipWithError("the simulated farm did not start");
        return;
    }
    const int kClients = 4;
    static const int kEach = vnbench::benchSize(5000, 300);
    std::atomic<long long> failed{0};
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int t = 0; t < kClients; ++t) {
            clients.emplace_back([&failed] {
                for (int i = 0; i < kEach; ++i) {
                    VnClient client;
                    VnMessage request(kPing);
                    VnMessage reply;
                    if (!client.converseSupervisor(request, reply)) {
                        ++failed;
                    }
                }
            });
        }
        for (auto& t : clients) {
            t.join();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["conversations/s"] =
        seconds > 0 ? static_cast<double>(state.iterations()) * kClients * kEach / seconds : 0;
    state.counters["failed"] = static_cast<double>(failed.load());
}
BENCHMARK(BM_PingFourClients)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Processor time of the calling thread, in microseconds.
double threadCpuMicros() {
    struct timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A minimal server: accept, read 100 bytes, write 100 bytes, close.
struct MinimalServer {
    MinimalServer() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof sin;
        ::bind(fd, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin);
        ::listen(fd, 128);
        ::getsockname(fd, reinterpret_cast<struct sockaddr*>(&sin), &n);
        port = ntohs(sin.sin_port);
        thread = std::thread([this] {
            char buf[100];
            while (!stop) {
                const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) {
                    continue;
                }
                size_t got = 0;
                while (got < sizeof buf) {
                    const ssize_t r = ::recv(c, buf + got, sizeof buf - got, 0);
                    if (r <= 0) {
                        break;
                    }
                    got += static_cast<size_t>(r);
                }
                ::send(c, buf, sizeof buf, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~MinimalServer() {
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        // Wake the accept with one last connection.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = htons(static_cast<std::uint16_t>(port));
        ::connect(c, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin);
        ::close(c);
        thread.join();
        ::close(fd);
    }
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
};

bool minimalConversation(int port) {
    const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    char buf[100] = {};
    bool ok = ::connect(c, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) == 0 &&
              ::send(c, buf, sizeof buf, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof buf);
    size_t got = 0;
    while (ok && got < sizeof buf) {
        const ssize_t r = ::recv(c, buf + got, sizeof buf - got, 0);
        ok = r > 0;
        got += ok ? static_cast<size_t>(r) : 0;
    }
    ::close(c);
    return ok;
}

// Client processor time per conversation: the library's ping and the
// minimal C client, alternating in rounds so that both see the same machine.
void BM_PingClientCpuAgainstTheFloor(benchmark::State& state) {
    Farm& f = farm();
    if (!f.ok) {
        state.SkipWithError("the simulated farm did not start");
        return;
    }
    MinimalServer floor;
    const int kRound = 500;
    double pingCpu = 0;
    double floorCpu = 0;
    long long pings = 0;
    long long floors = 0;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            double t0 = threadCpuMicros();
            for (int i = 0; i < kRound; ++i) {
                VnClient client;
                VnMessage request(kPing);
                VnMessage reply;
                client.converseSupervisor(request, reply);
                benchmark::DoNotOptimize(reply.tag());
            }
            pingCpu += threadCpuMicros() - t0;
            pings += kRound;
            t0 = threadCpuMicros();
            for (int i = 0; i < kRound; ++i) {
                benchmark::DoNotOptimize(minimalConversation(floor.port));
            }
            floorCpu += threadCpuMicros() - t0;
            floors += kRound;
        }
    }
    const double ping = pingCpu / static_cast<double>(pings);
    const double c = floorCpu / static_cast<double>(floors);
    state.counters["ping_cpu_us"] = ping;
    state.counters["c_client_cpu_us"] = c;
    state.counters["ratio"] = c > 0 ? ping / c : 0;
}
BENCHMARK(BM_PingClientCpuAgainstTheFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
