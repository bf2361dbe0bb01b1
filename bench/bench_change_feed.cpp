// bench-links: vnL2 farmsim_proxy_lib
// The supervisor change feed: 10,000 update frames of one job each (rows of
// the simulated farm, as its proxy makes them) sent over a loopback web
// socket from a thread of their own, read by the client's reader thread and
// handed to a receiver on the GUI thread in batches (each job's last row).
//
//   BM_FeedDelivered   frames per second from the first frame sent to the
//                      last one handed to the GUI thread's receiver; the
//                      batches the GUI thread took; the
//                      GUI thread's CPU time as a share of that wall time;
//                      the same frames decoded alone (no sockets, no
//                      threads) per second, and the feed's rate against it;
//                      how long the sending thread took to hand them over.
//
// Run: build/bench/bench_change_feed
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <atomic>
#include <memory>
#include <vector>

#include "farmsim/proxy/FarmSimProxy.h"
#include "proxy/FeedFrames.h"
#include "proxy/VornSupervisorProxyClient.h"
#include "support/BenchSize.h"

#pragma push_macro("slots")
#undef slots
#include "farmsim/FarmSim.h"
#pragma pop_macro("slots")

namespace {

const int kFrames = vnbench::benchSize(10000, 500);

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Frames 1..kFrames, each the row of one farm job as the proxy makes it.
const std::vector<QByteArray>& frames() {
    static std::vector<QByteArray>* all = [] {
        auto* out = new std::vector<QByteArray>();
        FarmSimOptions o;
        o.supervisorPort = 0;
        o.subPort = -1;
        o.workerPort = 0;
        o.state.jobs = 50;
        o.state.instances = 2;
        o.state.workItems = 10;
        FarmSim sim(o);
        FarmSimProxyOptions po;
        FarmSimProxy proxy(sim, po);  // not started: only its rows are used
        std::vector<type::NetworkMessage> messages;
        for (int i = 0; i < 50; ++i) {
            messages.push_back(proxy.jobsMessage({1000 + i}));
        }
        out->reserve(kFrames);
        for (int serial = 1; serial <= kFrames; ++serial) {
            type::NetworkMessage m = messages[static_cast<size_t>(serial % 50)];
            m.serial = serial;
            out->push_back(proxy::frames::encodeFrame(m));
        }
        return out;
    }();
    return *all;
}

// A web socket server on its own thread that sends every frame to the first
// client as soon as it connects.
class Sender : public QObject {
public:
    Sender() : server_(QStringLiteral("bench"), QWebSocketServer::NonSecureMode, this) {
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            client_ = server_.nextPendingConnection();
            started_.store(true);
            QElapsedTimer clock;
            clock.start();
            for (const QByteArray& frame : frames()) {
                client_->sendBinaryMessage(frame);
            }
            client_->flush();
            sendSeconds_.store(clock.nsecsElapsed() / 1e9);
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    int port() const { return server_.serverPort(); }
    std::atomic<bool> started_{false};
    // How long handing every frame to the socket took.
    std::atomic<double> sendSeconds_{0};

private:
    QWebSocketServer server_;
    QWebSocket* client_ = nullptr;
};

void BM_FeedDelivered(benchmark::State& state) {
    frames();
    double feedRate = 0;
    double guiShare = 0;
    double decodeRate = 0;
    double sendSeconds = 0;
    double batchCount = 0;
    for (auto _ : state) {
        QThread thread;
        auto* sender = new Sender();
        sender->moveToThread(&thread);
        thread.start();
        int port = 0;
        QMetaObject::invokeMethod(
            sender, [&] { port = sender->listen() ? sender->port() : 0; },
            Qt::BlockingQueuedConnection);
        if (port == 0) {
            state.SkipWithError("no port");
            return;
        }
        int received = 0;
        int batches = 0;
        QObject receiver;
        QElapsedTimer clock;
        double cpuStart = 0;
        {
            proxy::VornSupervisorProxyClient client(
                QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            // A batch holds each job's last row: the messages handed on are
            // counted by the client.
            QObject::connect(&client, &proxy::VornSupervisorProxyClient::jobsUpdated, &receiver,
                             [&](const type::VornItemModelData&) {
                                 ++batches;
                                 received = static_cast<int>(client.statistics().messagesDelivered);
                             });
            QObject::connect(&client, &proxy::VornSupervisorProxyClient::connected, &receiver, [&] {
                clock.start();
                cpuStart = threadCpuSeconds();
            });
            QElapsedTimer deadline;
            deadline.start();
            while (received < kFrames && deadline.elapsed() < 120000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            const double wall = clock.nsecsElapsed() / 1e9;
            const double cpu = threadCpuSeconds() - cpuStart;
            if (received < kFrames) {
                state.SkipWithError("frames missing");
            }
            feedRate = kFrames / wall;
            guiShare = cpu / wall;
            batchCount = batches;
        }
        sendSeconds = sender->sendSeconds_.load();
        QMetaObject::invokeMethod(
            sender, [sender] { delete sender; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();

        // The same frames decoded alone.
        QElapsedTimer alone;
        alone.start();
        for (const QByteArray& frame : frames()) {
            type::NetworkMessage m;
            QString error;
            proxy::frames::decodeFrame(frame, m, error);
            benchmark::DoNotOptimize(m);
        }
        decodeRate = kFrames / (alone.nsecsElapsed() / 1e9);
    }
    state.counters["frames_per_s"] = feedRate;
    state.counters["gui_thread_share"] = guiShare;
    state.counters["decode_only_per_s"] = decodeRate;
    state.counters["feed_over_decode"] = feedRate / decodeRate;
    state.counters["sender_s"] = sendSeconds;
    state.counters["batches"] = batchCount;
    state.counters["frame_bytes"] = static_cast<double>(frames().front().size());
}
BENCHMARK(BM_FeedDelivered)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
