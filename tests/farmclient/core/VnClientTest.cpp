/*
 * Runs client conversations against small peers on loopback, then checks what the client returned,
 * what the peers received, and which pauses and debug lines were recorded. Peers pick free ports
 * at run time, so a test starts them first, writes their ports into the settings or host list, and
 * then converses. The cases build on each other: single exchanges, the chain of hosts with
 * redirects, the cache and discovery that stand in for configured hosts, and last one-way sends,
 * retries and the clock. Settings, pauses and the random number are shared by all clients of the
 * process, and the fixture resets them around each test.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "FarmPeer.h"
#include "LoopbackPeer.h"
#include "core/VnClient.h"
#include "core/VnDomain.h"
#include "core/VnFile.h"
#include "core/VnHostname.h"
#include "core/VnStringList.h"

namespace {

using Seen = FarmPeer::Seen;

std::string num(int n) {
    return std::to_string(n);
}

// A port on 127.0.0.1 that nobody listens on.
int closedPort() {
    // The listener is destroyed on return, which closes the socket, so a connection to the port it
    // had is refused.
    LoopbackListener l;
    return l.port();
}

// A peer that answers every request with the given tag and, optionally, a
// content made fresh for each reply.
FarmPeer::Handler answer(int tag, std::function<VnPack*()> content = nullptr) {
    // Tag and content function are captured by value because the handler outlives this call and
    // runs on the peer's thread. A new object is made for each reply, so no two replies share one.
    return [tag, content](const VnMessage&, VnMessage& reply) {
        reply.tag(tag);
        if (content) {
            reply.content(content());
        }
        return FarmPeer::kReply;
    };
}

FarmPeer::Handler redirectTo(const std::string& host, int port) {
    // The host is captured as a string of its own, and each reply builds a new VnHostname from it.
    return answer(VnMessage::kRedirect,
                  [host, port] { return new VnHostname(VnString(host.c_str()), port); });
}

class ClientTest : public ClientFixture {
public:
    // Settings whose supervisor and worker ports are the given peer's.
    void portsOf(int port, const std::string& more = "") {
        // All three ports lead to the same peer, so a test that must tell supervisor, sub
        // supervisor and worker traffic apart has to write its own settings.
        settings("supervisor_port = " + num(port) + "\nsupervisor_sub_port = " + num(port) +
                 "\nworker_port = " + num(port) + "\n" + more);
    }
    void writeCache(const std::string& text, long long age = 0) {
        // The name must be the one cachefile() gives, or the client would not see the file.
        dir_.put("supervisor_" + VnClient::currentuser().str() + ".tmp", text);
        // Age 0 leaves the time of writing, which makes the cache as fresh as it can be.
        if (age != 0) {
            ageFile(VnClient::cachefile().str(), age);
        }
    }
    static void ageFile(const std::string& path, long long seconds) {
        struct utimbuf t {};
        // Moves the file's times into the past, so the age rules can be tested without waiting.
        t.actime = t.modtime = static_cast<std::time_t>(std::time(nullptr) - seconds);
        ::utime(path.c_str(), &t);
    }
};

// ---------------------------------------------------------------- converse

TEST_F(ClientTest, ConverseStampsTheRequestAndDecodesTheReply) {
    FarmPeer peer(answer(1, [] {
        auto* l = new VnStringList();
        l->push(new VnString("pong"));
        return l;
    }));
    ASSERT_TRUE(peer.ok());
    portsOf(peer.port(), "vn_domain = farmA\nvn_region = east\nclient_host_domain = studio\n");
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(400), reply;
    ASSERT_TRUE(client.converse(VnString("127.0.0.1"), peer.port(), request, reply));
    EXPECT_EQ(reply.tag(), 1);
    EXPECT_EQ(reply.contenttype(), 55);
    ASSERT_NE(reply.content(), nullptr);
    // The cast relies on the content being the string list that the peer built, which the content
    // type 55 confirms.
    EXPECT_EQ((*static_cast<VnStringList*>(reply.content())->get(0)).str(), "pong");
    EXPECT_EQ(reply.address().stringvalue().str(), "127.0.0.1");
    EXPECT_EQ(client.lastcontact().str(), "127.0.0.1");
    EXPECT_FALSE(client.rejected());
    // The error number is -1 as long as nothing has gone wrong in the transport.
    EXPECT_EQ(client.error().integervalue(), -1);

    const std::vector<Seen> seen = peer.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, 400);
    EXPECT_EQ(seen[0].user.str(), VnClient::currentuser().str());
    // Two different domains travel with a request: domain comes from client_host_domain, and
    // vorndomain from vn_domain.
    EXPECT_EQ(seen[0].domain.str(), "studio");
    EXPECT_EQ(seen[0].vorndomain.str(), "farmA");
    EXPECT_EQ(seen[0].vornregion.str(), "east");
    // A client's own farm domain replaces the configured one.
    client.setDomain(VnString("farmB"));
    VnMessage again(400), reply2;
    ASSERT_TRUE(client.converse(VnString("127.0.0.1"), peer.port(), again, reply2));
    EXPECT_EQ(peer.requests().at(1).vorndomain.str(), "farmB");
    EXPECT_TRUE(takenPauses().empty());
}

TEST_F(ClientTest, ConverseWithAnEmptyHostTouchesNothing) {
    VnClient client;
    VnMessage request(400), reply;
    // The empty host is turned down before anything is recorded, so there is no last contact, no
    // error and no log line.
    EXPECT_FALSE(client.converse(VnString(), 50001, request, reply));
    EXPECT_EQ(client.lastcontact().str(), "");
    EXPECT_EQ(client.error().integervalue(), -1);
    EXPECT_EQ(debugText(), "");
}

TEST_F(ClientTest, FailedAndRejectedRepliesPauseAndFail) {
    struct Case {
        int tag;
        std::uint32_t random;
        int pause;
        bool rejected;
    };
    // A pause of 1 to 10 s is r * 10 / 2^31 + 1 whole seconds.
    const Case cases[] = {
        {0, 0, 1, false},
        {0, 2147483647u, 10, false},
        {5, 1073741824u, 6, true},
    };
    // Worked through: 0 gives 0 + 1 = 1; 2147483647 gives 9.99, cut to 9, + 1 = 10; 1073741824 is
    // half of 2^31 and gives 5 + 1 = 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        FarmPeer peer(answer(c.tag));
        ASSERT_TRUE(peer.ok());
        dir_.put("debug.log", "");
        setRandom(c.random);
        const size_t before = takenPauses().size();
        VnClient client;
        client.conversetimeout(2000);
        VnMessage request(400), reply;
        EXPECT_FALSE(client.converse(VnString("127.0.0.1"), peer.port(), request, reply));
        EXPECT_EQ(reply.tag(), c.tag);
        EXPECT_EQ(client.rejected(), c.rejected);
        // The exchange itself worked, so there is no transport error; the failure lies in the
        // reply's tag. Callers that look only at error() would miss it.
        EXPECT_EQ(client.error().integervalue(), -1);
        ASSERT_EQ(takenPauses().size(), before + 1);
        EXPECT_EQ(takenPauses().back(), c.pause);
        EXPECT_EQ(debugHas("ERROR: max connections reached for 127.0.0.1 - connection rejected.\n"),
                  c.rejected);
    }
}

TEST_F(ClientTest, ConnectionFailuresNameTheHostAndTheError) {
    VnConnection::minimumWait(10);
    // Nobody listening.
    {
        VnClient client;
        client.conversetimeout(500);
        VnMessage request(400), reply;
        EXPECT_FALSE(client.converse(VnString("127.0.0.1"), closedPort(), request, reply));
        EXPECT_EQ(client.error().integervalue(), 35);
        EXPECT_TRUE(debugHas(
            "ERROR: unable to establish tcp connection with 127.0.0.1 - unable to connect to "
            "host.\n"));
        // The last contact is the host that was tried, even though no connection came about.
        EXPECT_EQ(client.lastcontact().str(), "127.0.0.1");
    }
    // The peer hangs up without answering.
    {
        FarmPeer peer([](const VnMessage&, VnMessage&) { return FarmPeer::kClose; });
        ASSERT_TRUE(peer.ok());
        VnClient client;
        client.conversetimeout(500);
        VnMessage request(400), reply;
        EXPECT_FALSE(client.converse(VnString("127.0.0.1"), peer.port(), request, reply));
        // The number is left open and the expected line is built from the client's own error text,
        // because a hang-up can show up in more than one way.
        EXPECT_NE(client.error().integervalue(), -1);
        EXPECT_TRUE(debugHas("ERROR: unable to receive from 127.0.0.1 - " +
                             client.error().value().str() + ".\n"));
    }
    // The peer keeps the line open and never answers: bounded by the time-out.
    {
        // The peer stores a held connection until its thread ends, so the client sees an open line
        // with no data and has to give up by itself.
        FarmPeer peer([](const VnMessage&, VnMessage&) { return FarmPeer::kHold; });
        ASSERT_TRUE(peer.ok());
        VnClient client;
        client.conversetimeout(300);
        VnMessage request(400), reply;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.converse(VnString("127.0.0.1"), peer.port(), request, reply));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        // The bound is ten times the time-out, which leaves room for a slow machine but still
        // catches a client that waits on.
        EXPECT_LT(ms, 3000);
        EXPECT_TRUE(debugHas("ERROR: unable to receive from 127.0.0.1 - " +
                             client.error().value().str() + ".\n"));
    }
    // None of the three transport failures pauses; pauses belong to replies that report failure or
    // refusal.
    EXPECT_TRUE(takenPauses().empty());
}

TEST_F(ClientTest, AReplyThatIsNoMessageIsAFailure) {
    LoopbackListener l;
    std::thread t([&] {
        if (l.accept() >= 0) {
            // Waits until some of the request has come, at most 500 ms, before answering.
            l.read(1, 500);
            // The frame itself is well formed, with matching lengths and a valid zlib body. The
            // transport therefore accepts it, and the failure comes from reading the content as a
            // message.
            l.write(frameOf("this is not a farm message"));
        }
    });
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(400), reply;
    EXPECT_FALSE(client.converse(VnString("127.0.0.1"), l.port(), request, reply));
    // Joined before the checks and before the listener goes out of scope, since the thread uses
    // the listener by reference.
    t.join();
    EXPECT_EQ(client.error().integervalue(), VnError::kReplyText);
    EXPECT_TRUE(
        debugHas("ERROR: unable to receive from 127.0.0.1 - reply is not a farm message.\n"));
}

TEST_F(ClientTest, WorkerConversationsUseTheWorkerPort) {
    FarmPeer worker(answer(1));
    ASSERT_TRUE(worker.ok());
    // No other port is set, so a client that took a supervisor port for workers would not reach
    // this peer.
    settings("worker_port = " + num(worker.port()) + "\n");
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(600), reply;
    EXPECT_TRUE(client.converseWorker(VnString("127.0.0.1"), request, reply));
    EXPECT_EQ(worker.tags(), std::vector<int>{600});
}

// ---------------------------------------------------------------- the chain

TEST_F(ClientTest, ASetSupervisorIsTheOnlyHostAndItsRedirectIsNotFollowed) {
    FarmPeer target(answer(1));
    // The target has to exist first, because its port goes into the redirect.
    FarmPeer supervisor(redirectTo("127.0.0.1", target.port()));
    ASSERT_TRUE(target.ok() && supervisor.ok());
    portsOf(supervisor.port(), "supervisor_host = 127.0.0.9\n");
    VnClient client;
    client.conversetimeout(2000);
    client.setSupervisor(VnString("127.0.0.1"));
    VnMessage request(400), reply;
    // The conversation counts as a success although the reply is a redirect (tag 7), so a caller
    // that sets its own supervisor must check the tag.
    EXPECT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(reply.tag(), 7);
    EXPECT_EQ(supervisor.served(), 1);
    EXPECT_EQ(target.served(), 0);
}

TEST_F(ClientTest, ARedirectIsFollowedOnceOnTheSupervisorPort) {
    FarmPeer final(answer(1));
    ASSERT_TRUE(final.ok());
    // The redirect names a port, which is not used: the client goes to the
    // supervisor port of its settings.
    FarmPeer first(redirectTo("127.0.0.1", closedPort()));
    ASSERT_TRUE(first.ok());
    // supervisor_port belongs to the final peer, while the first is reached through the explicit
    // port of its host entry. If the redirect's own port were used, the client would meet a closed
    // port and fail.
    portsOf(final.port());
    VnClient client;
    client.conversetimeout(2000);
    client.config().supervisor_hosts().push(new VnHostname(VnString("127.0.0.1"), first.port()));
    VnMessage request(400), reply;
    EXPECT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(reply.tag(), 1);
    EXPECT_EQ(reply.contenttype(), 0) << "no content left over from the redirect";
    EXPECT_EQ(first.served(), 1);
    EXPECT_EQ(final.served(), 1);
}

TEST_F(ClientTest, ASecondRedirectReachesTheCaller) {
    // The peer redirects to its own host, so each followed redirect lands on it again. The count
    // of 2 is the first request plus the one redirect that is followed; the second comes back to
    // the caller as a success with tag 7.
    FarmPeer supervisor(redirectTo("127.0.0.1", 0));
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "supervisor_host = 127.0.0.1\n");
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(400), reply;
    EXPECT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(reply.tag(), 7);
    EXPECT_EQ(supervisor.served(), 2);
}

TEST_F(ClientTest, ARedirectWithoutAHostEndsTheChain) {
    // Two ways to name no host: a redirect with no content at all, and one whose content is a
    // domain instead of a host name.
    const std::vector<std::function<VnPack*()>> contents = {
        nullptr, [] { return new VnDomain(VnString("farmA")); }};
    for (const auto& content : contents) {
        FarmPeer other(answer(1));
        FarmPeer supervisor(answer(VnMessage::kRedirect, content));
        ASSERT_TRUE(other.ok() && supervisor.ok());
        portsOf(other.port());
        VnClient client;
        client.conversetimeout(2000);
        client.config().supervisor_hosts().push(
            new VnHostname(VnString("127.0.0.1"), supervisor.port()));
        client.config().supervisor_hosts().push(
            new VnHostname(VnString("127.0.0.1"), other.port()));
        // With 0 the chain starts at entry 0, so the redirecting supervisor is asked before the
        // other peer. Otherwise the count of 0 for the other peer would prove nothing.
        setRandom(0);
        VnMessage request(400), reply;
        // The chain ends at once, even though a second host is configured and would have answered.
        EXPECT_FALSE(client.converseSupervisor(request, reply));
        EXPECT_EQ(supervisor.served(), 1);
        EXPECT_EQ(other.served(), 0);
    }
}

TEST_F(ClientTest, ConfiguredHostsAreTriedOnceEachFromARandomStart) {
    std::mutex m;
    std::vector<int> order;
    auto refuse = [&](int id) {
        // id is copied because the parameter is gone once refuse returns. The mutex and the list
        // are taken by reference, which works because they are declared before the peers and so
        // outlive their threads.
        return [&, id](const VnMessage&, VnMessage&) {
            std::lock_guard<std::mutex> guard(m);
            order.push_back(id);
            // Closing without a reply makes the conversation fail, which sends the client on to
            // the next entry.
            return FarmPeer::kClose;
        };
    };
    FarmPeer a(refuse(0)), b(refuse(1)), c(refuse(2));
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    settings("");
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        {
            std::lock_guard<std::mutex> guard(m);
            order.clear();
        }
        VnClient client;
        client.conversetimeout(1000);
        for (const FarmPeer* p : {&a, &b, &c}) {
            client.config().supervisor_hosts().push(
                new VnHostname(VnString("127.0.0.1"), p->port()));
        }
        // For start 1 of 3 this is 715827882 + 1, and 715827883 * 3 / 2^31 is just over 1, which
        // selects entry 1. Without the added 1 the product would stay just below 2^31 and select
        // entry 0.
        setRandom(startAt(start, 3));
        VnMessage request(400), reply;
        EXPECT_FALSE(client.converseSupervisor(request, reply));
        std::lock_guard<std::mutex> guard(m);
        // The handler records its id before the connection closes, so the list is complete when
        // the client gives up. The order wraps round at the end: start 2 gives 2, 0, 1.
        EXPECT_EQ(order, (std::vector<int>{start, (start + 1) % 3, (start + 2) % 3}));
    }
}

TEST_F(ClientTest, AnEntryWithoutAPortUsesTheSupervisorOrSubPort) {
    FarmPeer main(answer(1)), sub(answer(1));
    ASSERT_TRUE(main.ok() && sub.ok());
    // One host without a port serves both calls, and the call decides which of the two port
    // settings is used.
    settings("supervisor_host = 127.0.0.1\nsupervisor_port = " + num(main.port()) +
             "\nsupervisor_sub_port = " + num(sub.port()) + "\n");
    VnClient client;
    client.conversetimeout(2000);
    VnMessage r1(400), p1, r2(400), p2;
    EXPECT_TRUE(client.converseSupervisor(r1, p1));
    EXPECT_TRUE(client.converseSubSupervisor(r2, p2));
    EXPECT_EQ(main.served(), 1);
    EXPECT_EQ(sub.served(), 1);
}

TEST_F(ClientTest, NothingConfiguredWarnsOnStandardErrorAndSendsNothing) {
    settings("");
    VnClient client;
    VnMessage request(400), reply;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(client.converseSupervisor(request, reply));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The text is compared as a whole, including the two spaces before "environment", so a change
    // to the message has to be made here too.
    EXPECT_EQ(err,
              "WARNING: vn_supervisor/vn_domain undefined in vn.conf or VN_SUPERVISOR/VN_DOMAIN "
              "undefined in  environment.\n");
    EXPECT_EQ(client.lastcontact().str(), "");
}

TEST_F(ClientTest, AHostGivenFirstIsTriedBeforeTheChain) {
    FarmPeer chained(answer(1));
    ASSERT_TRUE(chained.ok());
    portsOf(chained.port(), "supervisor_host = 127.0.0.1\n");
    VnClient client;
    client.conversetimeout(1000);
    VnMessage request(400), reply;
    // The named host is down: the chain takes over.
    EXPECT_TRUE(client.converseSupervisor(VnString("127.0.0.2"), request, reply));
    EXPECT_EQ(chained.served(), 1);
    EXPECT_TRUE(debugHas("ERROR: unable to establish tcp connection with 127.0.0.2"));
}

// ---------------------------------------------------------------- the cache

TEST_F(ClientTest, AFreshCacheIsTriedBeforeDiscovery) {
    FarmPeer supervisor(answer(1));
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "vn_domain = farmA\n");
    // The settings file was written a moment ago; ageing it by a minute makes the cache the newer
    // of the two, which it must be to count.
    ageFile(confPath().str(), 60);
    writeCache("127.0.0.1");
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(400), reply;
    EXPECT_TRUE(client.converseSupervisor(request, reply));
    EXPECT_EQ(supervisor.tags(), std::vector<int>{400}) << "no discovery";
}

TEST_F(ClientTest, AStaleForeignOrLinkedCacheIsIgnored) {
    // Whoever answers discovery answers on UDP; the cached host would be
    // reached on TCP 127.0.0.1 as well, so the count of requests with tag 400
    // that came before a discovery tells whether the cache was used.
    struct Case {
        const char* name;
        // False when the case cannot be set up here.
        std::function<bool(ClientTest&)> make;
    };
    const Case cases[] = {
        {"ten minutes old",
         [](ClientTest& t) {
             // Settings an hour old rule out the other reason for refusal: the cache is newer than
             // they are, and its own age of 600 s is what disqualifies it.
             ageFile(t.confPath().str(), 3600);
             t.writeCache("127.0.0.1", 600);
             return true;
         }},
        {"older than the settings",
         [](ClientTest& t) {
             // Two minutes would be fresh enough, but the settings changed a minute ago, after the
             // cache was written, so the saved host may no longer fit them.
             t.writeCache("127.0.0.1", 120);
             ageFile(t.confPath().str(), 60);
             return true;
         }},
        {"a symbolic link",
         [](ClientTest& t) {
             // The link's target is new and holds the right address, so only the link itself can
             // be the reason for ignoring it.
             ageFile(t.confPath().str(), 3600);
             t.dir_.put("elsewhere", "127.0.0.1");
             return ::symlink(t.dir_.file("elsewhere").c_str(),
                              VnClient::cachefile().str().c_str()) == 0;
         }},
        {"another user's",
         [](ClientTest& t) {
             ageFile(t.confPath().str(), 3600);
             t.writeCache("127.0.0.1");
             // Only works where the tests may give a file away (root).
             return ::chown(VnClient::cachefile().str().c_str(), 4242, 4242) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(VnClient::cachefile().str().c_str());
        // Each case gets a new peer and starts without a cache file, since the discovery of the
        // case before has written one.
        FarmPeer supervisor(answer(1));
        ASSERT_TRUE(supervisor.ok());
        // Must come before make(), because writing the settings gives the file a new time and
        // would undo the ageing.
        portsOf(supervisor.port(), "vn_domain = farmA\n");
        if (!c.make(*this)) {
            continue;
        }
        VnClient client;
        client.conversetimeout(600);
        VnMessage request(400), reply;
        EXPECT_TRUE(client.converseSupervisor(request, reply));
        const std::vector<int> tags = supervisor.tags();
        // Checked before front(), which must not be called on an empty vector.
        ASSERT_FALSE(tags.empty());
        // Only the first tag matters: a used cache would show the request's tag 400 there, and
        // further discovery messages may follow the first.
        EXPECT_EQ(tags.front(), VnMessage::kDiscovery) << "the cache was used";
    }
}

// ---------------------------------------------------------------- discovery

TEST_F(ClientTest, DiscoveryFindsTheSupervisorRemembersItAndConverses) {
    // Discovery is answered with the farm's domain and anything else with the bare reply, which
    // the peer has already given tag 1.
    FarmPeer supervisor([](const VnMessage& request, VnMessage& reply) {
        if (request.tag() == VnMessage::kDiscovery) {
            reply.content(new VnDomain(VnString("farmA"), 3));
        }
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "vn_domain = farmA\nvn_region = east\n");
    VnClient client;
    // Each of the six discovery sends waits a sixth of the time for an
    // answer: long enough that a peer thread slow to be scheduled on a
    // loaded machine still answers the first one (the answer ends the wait).
    client.conversetimeout(60000);
    VnMessage request(400), reply;
    ASSERT_TRUE(client.converseSupervisor(request, reply));
    // Exactly one discovery message, then the request itself, both to the same port number: the
    // peer listens there on TCP as well as UDP.
    EXPECT_EQ(supervisor.tags(), (std::vector<int>{401, 400}));
    const Seen probe = supervisor.requests().at(0);
    EXPECT_EQ(probe.vorndomain.str(), "farmA");
    EXPECT_EQ(probe.vornregion.str(), "east");
    EXPECT_EQ(probe.contenttype, VnDomain::kType);
    EXPECT_EQ(dir_.get("supervisor_" + VnClient::currentuser().str() + ".tmp"), "127.0.0.1");
    // The host found by discovery is kept in the client too, besides the cache file that serves
    // later clients.
    ASSERT_EQ(client.supe_list().length(), 1);
    EXPECT_EQ(client.supe_list().get(0)->host().str(), "127.0.0.1");

    // The next client finds it in the cache.
    VnClient next;
    next.conversetimeout(60000);
    VnMessage r2(400), p2;
    // Makes the settings older than the cache that the first client has just written; otherwise
    // the second might discover again.
    ageFile(confPath().str(), 60);
    ASSERT_TRUE(next.converseSupervisor(r2, p2));
    // One more 400 and no second 401 shows that the cached address was used.
    EXPECT_EQ(supervisor.tags(), (std::vector<int>{401, 400, 400}));
}

TEST_F(ClientTest, DiscoveryWithNobodyAnsweringFailsAfterSixSends) {
    // A UDP port nobody reads: every send goes out, nothing answers.
    LoopbackListener unused;
    portsOf(unused.port(), "vn_domain = farmA\n");
    VnClient client;
    client.conversetimeout(60);  // 10 ms per attempt
    VnMessage request(400), reply;
    EXPECT_FALSE(client.converseSupervisor(request, reply));
    // Error 42 is the read time-out, the state left by the last unanswered send.
    EXPECT_EQ(client.error().integervalue(), 42);
    EXPECT_TRUE(debugHas("ERROR: select read timeout.\n"));
}

TEST_F(ClientTest, PollCollectsEveryAnswerOfOneBurst) {
    FarmPeer a([](const VnMessage&, VnMessage& reply) {
        reply.content(new VnDomain(VnString("farmA"), 1));
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(a.ok());
    VnClient client;
    client.conversetimeout(300);
    VnMessage request(VnMessage::kDiscovery);
    VnMessageList answers;
    // An entry is put in beforehand to show that poll adds to the list and does not clear it. The
    // answer is therefore at index 1.
    answers.push(new VnMessage(9));
    ASSERT_TRUE(client.poll(a.port(), request, answers));
    ASSERT_EQ(answers.length(), 2);
    EXPECT_EQ(answers.get(1)->contenttype(), VnDomain::kType);
    EXPECT_EQ(answers.get(1)->address().stringvalue().str(), "127.0.0.1");
}

TEST_F(ClientTest, PollRefusalsPause) {
    struct Case {
        int tag;
        int most;
        bool rejected;
    };
    // The highest random number brings out the upper end of each range: up to 20 s after a failed
    // reply, but 10 s after a refusal.
    for (const Case& c : {Case{0, 20, false}, Case{5, 10, true}}) {
        FarmPeer peer(answer(c.tag));
        ASSERT_TRUE(peer.ok());
        setRandom(2147483647u);
        VnClient client;
        client.conversetimeout(300);
        VnMessage request(VnMessage::kDiscovery), reply;
        EXPECT_FALSE(client.poll(peer.port(), request, reply));
        EXPECT_EQ(client.rejected(), c.rejected);
        EXPECT_EQ(takenPauses().back(), c.most);
    }
    // Unlike the line written by converse, this one names no host.
    EXPECT_TRUE(debugHas("ERROR: max connections reached.\n"));
}

TEST_F(ClientTest, FindSupervisorReturnsTheConfiguredHostsUnlessForced) {
    settings("supervisor_host = alpha,beta\n");
    VnClient client;
    VnHostnameList list;
    // Without force the configured hosts are handed back as they stand. No peer runs here, so the
    // success does not depend on an answer.
    EXPECT_TRUE(client.findSupervisor(list, false));
    ASSERT_EQ(list.length(), 2);
    EXPECT_EQ(list.get(1)->host().str(), "beta");
    EXPECT_TRUE(debugHas(
        "INFO: findSupervisor() skipping detection... returning supervisor_host defined in "
        "vn.conf\n"));
}

TEST_F(ClientTest, ForcedFindSupervisorListsEachAnsweringSupervisorOnce) {
    FarmPeer supervisor([](const VnMessage&, VnMessage& reply) {
        reply.content(new VnDomain(VnString("farmA"), 7));
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "vn_domain = farmA\n");
    VnClient client;
    VnHostnameList list;
    // Forcing sends discovery out even where the list could be had without it; a supervisor that
    // answers more than one send must still be listed once.
    EXPECT_TRUE(client.findSupervisor(list, true));
    ASSERT_EQ(list.length(), 1);
    EXPECT_EQ(list.get(0)->host().str(), "127.0.0.1");
    // Port 0 means that the entry has no port of its own, so a later conversation takes the one
    // from the settings. The id is the one in the peer's domain reply.
    EXPECT_EQ(list.get(0)->port(), 0);
    EXPECT_EQ(list.get(0)->id(), 7);
}

TEST_F(ClientTest, JoinDomainAsksOnlyWhenNoDomainIsKnown) {
    FarmPeer supervisor([](const VnMessage& request, VnMessage& reply) {
        if (request.tag() == VnMessage::kJoinDomain) {
            reply.content(new VnDomain(VnString("farmJ"), VnString("west"), 4));
        }
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "supervisor_host = 127.0.0.1\n");
    VnClient client;
    client.conversetimeout(2000);
    VnDomain domain;
    ASSERT_TRUE(client.joinDomain(domain));
    EXPECT_EQ(domain.value().str(), "farmJ");
    EXPECT_EQ(domain.region().str(), "west");
    EXPECT_EQ(domain.id(), 4);
    // The answer is also stored in the client, and this is what makes the next call return without
    // asking.
    EXPECT_EQ(client.domain().str(), "farmJ");
    // Now a domain is known: nothing more is sent.
    EXPECT_FALSE(client.joinDomain(domain));
    EXPECT_EQ(supervisor.tags(), std::vector<int>{402});

    portsOf(supervisor.port(), "supervisor_host = 127.0.0.1\nvn_domain = farmA\n");
    VnClient configured;
    // False here means that there was nothing to ask, not that the farm failed to answer. A domain
    // from the settings counts as known just like one that was joined.
    EXPECT_FALSE(configured.joinDomain(domain));
    EXPECT_EQ(supervisor.served(), 1);
}

TEST_F(ClientTest, MeetSupervisorVisitsEveryHostAndRestoresTheTimeOut) {
    FarmPeer a(answer(1)), b(answer(1));
    ASSERT_TRUE(a.ok() && b.ok());
    VnClient client;
    VnMessage request(400), reply;
    // With no hosts to visit the result is false.
    EXPECT_FALSE(client.meetSupervisor(request, reply));
    client.config().supervisor_hosts().push(new VnHostname(VnString("127.0.0.1"), a.port()));
    client.config().supervisor_hosts().push(new VnHostname(VnString("127.0.0.1"), b.port()));
    client.conversetimeout(1234);
    EXPECT_TRUE(client.meetSupervisor(request, reply));
    // The caller's time-out has to read back unchanged after the visits, whatever wait they used.
    EXPECT_EQ(client.conversetimeout(), 1234);
}

// ---------------------------------------------------------------- one-way

TEST_F(ClientTest, OneWaySendsReachThePeer) {
    // One-way messages expect no answer, so the peer records them and closes.
    FarmPeer peer([](const VnMessage&, VnMessage&) { return FarmPeer::kClose; });
    ASSERT_TRUE(peer.ok());
    portsOf(peer.port(), "supervisor_host = 127.0.0.1\n");
    VnClient client;
    VnMessage m1(1101), m2(1104), m3(1201), m4(1301);
    EXPECT_TRUE(client.transmitWorker(VnString("127.0.0.1"), m1));
    EXPECT_TRUE(client.telegramWorker(VnString("127.0.0.1"), m2));
    EXPECT_TRUE(client.transmitSupervisor(m3));
    EXPECT_TRUE(client.telegramSupervisor(m4));
    EXPECT_FALSE(client.transmit(VnString(), peer.port(), m1));
    // The sends return without waiting for the peer, so the test gives it up to 200 * 5 ms = 1 s
    // to take in all four.
    for (int i = 0; i < 200 && peer.served() < 4; ++i) {
        VnTime::sleep_milliseconds(5);
    }
    std::vector<int> tags = peer.tags();
    // Sorted because the messages may be taken up in another order than they were sent.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<int>{1101, 1104, 1201, 1301}));
}

// ---------------------------------------------------------------- retries

TEST_F(ClientTest, WorkerRetriesPauseBetweenFailedAttempts) {
    const int port = closedPort();
    settings("worker_port = " + num(port) + "\n");
    setRandom(3);  // 5 + 3 mod 6 = 8 seconds
    VnClient client;
    client.conversetimeout(200);
    VnMessage request(600), reply;
    // Two retries make three attempts. The pauses lie between attempts, so there are two and none
    // after the last.
    EXPECT_FALSE(client.converseWorkerWithRetries(VnString("127.0.0.1"), request, reply, 2));
    EXPECT_EQ(takenPauses(), (std::vector<int>{8, 8}));
    const std::string log = debugText();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NE(log.find("WARNING: converseWorker() attempt[" + num(i) +
                           "/3] to worker[127.0.0.1] failed (worker down?)\n"),
                  std::string::npos);
    }
    EXPECT_NE(log.find("WARNING:: retrying in [8] seconds.\n"), std::string::npos);

    dir_.put("debug.log", "");
    // A retry count of -1 leaves no attempt at all: the call fails without sending or logging
    // anything.
    EXPECT_FALSE(client.converseWorkerWithRetries(VnString("127.0.0.1"), request, reply, -1));
    EXPECT_EQ(debugText(), "");
}

TEST_F(ClientTest, RejectedAttemptsAreRetriedWithoutTheRetryPause) {
    // Changed on the peer's thread, hence atomic, and declared before the peer so that it outlives
    // that thread.
    std::atomic<int> calls{0};
    FarmPeer supervisor([&](const VnMessage&, VnMessage& reply) {
        // The counter goes up before the comparison, so requests 1 and 2 are refused and the third
        // succeeds.
        reply.tag(++calls < 3 ? VnMessage::kRejected : 1);
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "supervisor_host = 127.0.0.1\n");
    // With 0 a refusal pauses 0 + 1 = 1 s, while a retry pause would be 5 + 0 = 5 s, so the two
    // kinds cannot be confused in the list below.
    setRandom(0);
    VnClient client;
    client.conversetimeout(2000);
    VnMessage request(400), reply;
    // Four retries allow five attempts, hence the "2/5" in the log; the third succeeds and the
    // rest are not used.
    EXPECT_TRUE(client.converseSubSupervisorWithRetries(request, reply, 4));
    // Only the refusal pauses (1 s each), no retry pause.
    EXPECT_EQ(takenPauses(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(
        debugHas("WARNING: converseSubSupervisor() attempt[2/5] failed (supervisor down?).\n"));
    EXPECT_FALSE(debugHas("WARNING:: retrying in"));
}

// ---------------------------------------------------------------- this host

TEST_F(ClientTest, CurrentDomainPrefersTheSettingAndNeverIsEmpty) {
    settings("client_host_domain = studio.example\n");
    EXPECT_EQ(VnClient::currentdomain().str(), "studio.example");
    settings("");
    const std::string d = VnClient::currentdomain().str();
    EXPECT_FALSE(d.empty());
    // Linux reports "(none)" when no domain name is set, and that text must not be passed on as a
    // domain.
    EXPECT_NE(d, "(none)");
    EXPECT_FALSE(VnClient::currentuser().str().empty());
    EXPECT_EQ(VnClient::cachefile().str(),
              dir_.path() + "/supervisor_" + VnClient::currentuser().str() + ".tmp");
}

// ---------------------------------------------------------------- the clock

TEST_F(ClientTest, ClockSynchronisationAsksTheSupervisorWithTag107) {
    FarmPeer supervisor([](const VnMessage& request, VnMessage& reply) {
        if (request.tag() == kVnTime) {
            VnTime* now = new VnTime();
            now->setToLocalClock();
            // The peer's clock runs 100 s ahead of the local one, and this difference is the
            // offset the client should work out.
            now->value(now->value() + 100);
            reply.content(now);
        }
        return FarmPeer::kReply;
    });
    ASSERT_TRUE(supervisor.ok());
    portsOf(supervisor.port(), "supervisor_host = 127.0.0.1\n");
    VnTime::serverquery(nullptr);
    VnTime::resetClock();
    ASSERT_TRUE(VnTime::syncToServer());
    // Both clocks are read at slightly different moments, so the offset may be off by a second or
    // two.
    EXPECT_NEAR(VnTime::diff(), 100, 2);
    EXPECT_EQ(supervisor.tags(), std::vector<int>{107});
    // The file holds the offset that was worked out, not a time of day.
    EXPECT_EQ(dir_.get("time_" + VnClient::currentuser().str() + ".tmp"),
              std::to_string(VnTime::diff()));

    // No supervisor: the offset is 0 and the record says so.
    portsOf(closedPort(), "supervisor_host = 127.0.0.1\n");
    // The offset of about 100 from the first half must not survive a failed synchronisation.
    EXPECT_FALSE(VnTime::syncToServer());
    EXPECT_EQ(VnTime::diff(), 0);
    EXPECT_TRUE(debugHas("ERROR: couldn't obtain time from supervisor.\n"));
}

}  // namespace
