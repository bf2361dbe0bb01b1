// Several threads talking to the farm at once, as the GUI's thread pool
// does. Built with ThreadSanitizer (scripts/tsan), a data race on the
// library's process-wide state fails these tests.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../core/ClientFixture.h"
#include "../core/FarmPeer.h"
#include "../core/LoopbackPeer.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnStringList.h"
#include "core/VnTime.h"

namespace {

const int kClientThreads = 8;
const int kClientRounds = 25;

// Echoes the request's first text back, so every caller can check that it
// got the answer to its own question; answers the clock request too.
FarmPeer::Action echo(const VnMessage& request, VnMessage& reply) {
    if (request.tag() == kVnTime) {
        VnTime* now = new VnTime();
        now->setToLocalClock();
        reply.content(now);
        return FarmPeer::kReply;
    }
    const VnPack* content = request.content();
    if (content && content->type() == VnStringList::kType) {
        const VnStringList* in = static_cast<const VnStringList*>(content);
        VnStringList* out = new VnStringList();
        if (in->length() > 0) {
            out->push(new VnString(*in->get(0)));
        }
        reply.content(out);
    }
    return FarmPeer::kReply;
}

class ConcurrentClientTest : public ClientFixture {};

TEST_F(ConcurrentClientTest, ConversationsFromManyThreadsEachGetTheirOwnAnswer) {
    FarmPeer peer(echo);
    ASSERT_TRUE(peer.ok());
    // Long waits on both sides: under the thread sanitizer a thread's first
    // compression can stall it for most of a second (fresh shadow memory).
    peer.requestWait(30000);
    const std::string conf =
        "supervisor_host = 127.0.0.1\nsupervisor_port = " + std::to_string(peer.port()) + "\n";
    settings(conf);
    const int down = [] {
        LoopbackListener l;
        return l.port();
    }();

    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::atomic<int> failedAsExpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kClientThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kClientRounds; ++i) {
                const std::string mine =
                    "thread " + std::to_string(t) + " round " + std::to_string(i);
                VnClient client;
                client.conversetimeout(30000);
                if (t % 4 == 3) {
                    // A dead host: the failure, its error and its debug record
                    // belong to this client only.
                    VnMessage request(400), reply;
                    if (!client.converse(VnString("127.0.0.1"), down, request, reply) &&
                        client.error().integervalue() == 35) {
                        ++failedAsExpected;
                    }
                    continue;
                }
                VnStringList* question = new VnStringList();
                question->push(new VnString(mine.c_str()));
                VnMessage request(400), reply;
                request.content(question);
                if (!client.converseSupervisor(request, reply)) {
                    ++wrong;
                    continue;
                }
                const VnPack* got = reply.content();
                if (got && got->type() == VnStringList::kType &&
                    static_cast<const VnStringList*>(got)->length() == 1 &&
                    std::string(static_cast<const VnStringList*>(got)->get(0)->value()) == mine) {
                    ++answered;
                } else {
                    ++wrong;
                }
                if (client.error().integervalue() != -1) {
                    ++wrong;
                }
            }
        });
    }
    // Meanwhile: the clock, the settings, the seams and the debug stream.
    threads.emplace_back([&] {
        for (int i = 0; i < kClientRounds; ++i) {
            VnTime now;
            now.setToNow();
            VnTime::syncToServer();
            (void)VnTime::diff();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kClientRounds; ++i) {
            VnClient::settings(confPath(), VnEnv());
            VnClient::tempdir(VnString(dir_.path().c_str()));
            (void)VnClient::cachefile();
            (void)VnClient::currentdomain();
            VnDebug& d = *vn_debug_obj();
            d.lock();
            d.mark() << "INFO: round " << i << "\n";
            d.unlock();
        }
    });
    for (std::thread& th : threads) {
        th.join();
    }
    const int talking = kClientThreads - kClientThreads / 4;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(answered, talking * kClientRounds);
    EXPECT_EQ(failedAsExpected, (kClientThreads / 4) * kClientRounds);
    // Every record of the debug stream is whole: one time mark per line.
    const std::string log = debugText();
    size_t lines = 0;
    size_t start = 0;
    for (size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        EXPECT_EQ(line.rfind('[', 0), 0u) << line;
        ++lines;
        start = end + 1;
    }
    EXPECT_GE(lines, static_cast<size_t>((kClientThreads / 4) * kClientRounds + kClientRounds));
}

TEST_F(ConcurrentClientTest, DiscoveryFromManyThreadsRemembersOneSupervisor) {
    FarmPeer peer([](const VnMessage& request, VnMessage& reply) {
        if (request.tag() == VnMessage::kDiscovery) {
            reply.content(new VnDomain(VnString("farmA"), 1));
        }
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(peer.ok());
    peer.requestWait(30000);
    settings("vn_domain = farmA\nsupervisor_port = " + std::to_string(peer.port()) + "\n");
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                VnClient client;
                client.conversetimeout(30000);
                VnMessage request(400), reply;
                if (client.converseSupervisor(request, reply)) {
                    ++ok;
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(ok, 20);
    EXPECT_EQ(dir_.get("supervisor_" + VnClient::currentuser().str() + ".tmp"), "127.0.0.1");
}

}  // namespace
