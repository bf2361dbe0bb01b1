// The simulated farm over real loopback sockets: ports, the reply modes that
// the conversations must cope with, the core handlers and the extension
// points that the API families build on.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../farmclient/api/HostilePeer.h"
#include "FarmSimFixture.h"
#include "core/VnConnection.h"
#include "core/VnDomain.h"
#include "core/VnHostname.h"
#include "core/VnIntro.h"
#include "core/VnMessage.h"
#include "core/VnString.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "core/VnTime.h"
#include "farmsim/FarmSimPool.h"
#include "farmsim/FarmSimRegistry.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/handlers/NewestRecords.h"
#include "farmsim/handlers/RunningFarm.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace {

using Clock = std::chrono::steady_clock;

// One request and its reply over TCP, as a client conversation makes it.
bool converse(int port, VnMessage& request, VnMessage& reply, int timeout = 2000) {
    return farmSimExchange(port, VnConnection::kTcp, request, reply, timeout);
}

// One datagram out and the first datagram back, within timeout.
bool telegram(int port, VnMessage& request, VnMessage& reply, int timeout) {
    return farmSimExchange(port, VnConnection::kUdp, request, reply, timeout);
}

int rawSocket(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ping(int port, VnString* text = nullptr) {
    VnMessage request(400);
    VnMessage reply;
    if (!converse(port, request, reply) || reply.tag() != 1) {
        return false;
    }
    auto* intro = dynamic_cast<VnIntro*>(reply.content());
    if (text && intro) {
        *text = intro->value();
    }
    return intro != nullptr;
}

class FarmSimTest : public FarmSimFixture {};

}  // namespace

TEST(FarmSimRegistryTest, CoreHandlersAreRegisteredOnceEach) {
    EXPECT_THAT(FarmSimRegistry::duplicates(), ::testing::IsEmpty());
    for (int tag : {400, 401, 402, 107}) {
        EXPECT_NE(FarmSimRegistry::find(tag, FarmSimPeer::kSupervisor), nullptr) << tag;
    }
    EXPECT_NE(FarmSimRegistry::find(400, FarmSimPeer::kWorker), nullptr);
    EXPECT_NE(FarmSimRegistry::find(400, FarmSimPeer::kWorker),
              FarmSimRegistry::find(400, FarmSimPeer::kSupervisor));
    EXPECT_EQ(FarmSimRegistry::find(107, FarmSimPeer::kWorker), nullptr);
}

TEST_F(FarmSimTest, PortsAreFreeLoopbackPorts) {
    EXPECT_GT(supervisorPort(), 0);
    EXPECT_GT(workerPort(), 0);
    EXPECT_GT(subPort(), 0);
    const std::set<int> ports{supervisorPort(), workerPort(), subPort()};
    EXPECT_EQ(ports.size(), 3u);
    // A second farm on the same ports fails at once instead of waiting.
    FarmSimOptions o = farmSimTestOptions();
    o.supervisorPort = supervisorPort();
    FarmSim second(o);
    const auto t0 = Clock::now();
    EXPECT_FALSE(second.start());
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_FALSE(second.error().empty());
    // Addresses outside loopback are refused.
    FarmSimOptions outside = farmSimTestOptions();
    outside.bindAddress = VnString("0.0.0.0");
    FarmSim wide(outside);
    EXPECT_FALSE(wide.start());
}

TEST_F(FarmSimTest, PingsOnEverySide) {
    VnString text;
    ASSERT_TRUE(ping(supervisorPort(), &text));
    EXPECT_THAT(text.value(), ::testing::HasSubstr("supervisor"));
    ASSERT_TRUE(ping(subPort(), &text));
    ASSERT_TRUE(ping(workerPort(), &text));
    EXPECT_THAT(text.value(), ::testing::HasSubstr("worker"));
    EXPECT_EQ(sim().served(400), 3);
}

TEST_F(FarmSimTest, RepliesCarryTheFarmsProtocolVersion) {
    VnMessage request(400);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    EXPECT_EQ(reply.version(), VnMessage::kVersion);
    sim().protocolVersion(300);
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    EXPECT_EQ(reply.version(), 300);
}

TEST_F(FarmSimTest, TimeQueryTellsTheFarmClock) {
    VnMessage request(107);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    auto* t = dynamic_cast<VnTime*>(reply.content());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value(), farmSimTestOptions().state.startTime);
    sim().tick(90);
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    t = dynamic_cast<VnTime*>(reply.content());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value(), farmSimTestOptions().state.startTime + 90);
}

TEST_F(FarmSimTest, DiscoveryAnswersItsOwnDomainOnly) {
    VnMessage request(401);
    request.content(new VnDomain(VnString("farmsim"), VnString(), -1));
    VnMessage reply;
    ASSERT_TRUE(telegram(supervisorPort(), request, reply, 2000));
    EXPECT_NE(reply.tag(), 0);
    EXPECT_NE(reply.tag(), 5);
    auto* d = dynamic_cast<VnDomain*>(reply.content());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(reply.contenttype(), VnDomain::kType);
    EXPECT_STREQ(d->value().value(), "farmsim");

    VnMessage other(401);
    other.content(new VnDomain(VnString("elsewhere"), VnString(), -1));
    VnMessage none;
    EXPECT_FALSE(telegram(supervisorPort(), other, none, 300));
    // No content at all: not a discovery we can answer.
    VnMessage bare(401);
    EXPECT_FALSE(telegram(supervisorPort(), bare, none, 300));
}

TEST_F(FarmSimTest, JoinDomainGivesTheFarmDomain) {
    VnMessage request(402);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    EXPECT_EQ(reply.tag(), 1);
    EXPECT_EQ(reply.contenttype(), VnDomain::kType);
    auto* d = dynamic_cast<VnDomain*>(reply.content());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->value().value(), "farmsim");
}

TEST_F(FarmSimTest, UnknownRequestsGetTheFailureReply) {
    VnMessage request(99999);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    EXPECT_EQ(reply.tag(), 0);
}

TEST_F(FarmSimTest, ForcedRepliesForTheConversationsFailurePaths) {
    struct Case {
        FarmSim::Mode mode;
        int tag;  // -1: no reply at all
    };
    const Case cases[] = {
        {FarmSim::kRedirect, 7},
        {FarmSim::kRefuse, 5},
        {FarmSim::kFail, 0},
        {FarmSim::kDrop, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        sim().forceReply(c.mode, 1, FarmSimPeer::kSupervisor, VnString("127.0.0.1"));
        VnMessage request(400);
        VnMessage reply;
        const bool got = converse(supervisorPort(), request, reply);
        if (c.tag < 0) {
            EXPECT_FALSE(got);
        } else {
            ASSERT_TRUE(got);
            EXPECT_EQ(reply.tag(), c.tag);
        }
        if (c.mode == FarmSim::kRedirect) {
            auto* h = dynamic_cast<VnHostname*>(reply.content());
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(reply.contenttype(), 63);
            EXPECT_STREQ(h->host().value(), "127.0.0.1");
        }
        // The count was one: the next request is handled again.
        EXPECT_TRUE(ping(supervisorPort()));
    }
    // Sides not named keep answering; -1 lasts until changed.
    sim().forceReply(FarmSim::kRefuse, -1, FarmSimPeer::kSupervisor);
    EXPECT_TRUE(ping(workerPort()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ping(supervisorPort()));
    }
    sim().normalReplies();
    EXPECT_TRUE(ping(supervisorPort()));
}

TEST_F(FarmSimTest, BadPeersNeverStopTheFarm) {
    // Garbage, a frame cut short, a huge announced length, silence.
    const std::string garbage = "this is no frame at all";
    const unsigned char huge[] = {2, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff};
    const unsigned char zero[] = {2, 0, 0, 0, 0, 0, 0, 0, 0};
    const unsigned char cut[] = {2, 0, 0, 0, 100, 0, 0, 0, 100, 0x78};
    const std::string inputs[] = {
        garbage,
        std::string(reinterpret_cast<const char*>(huge), sizeof huge),
        std::string(reinterpret_cast<const char*>(zero), sizeof zero),
        std::string(reinterpret_cast<const char*>(cut), sizeof cut),
        std::string(),
    };
    for (const std::string& in : inputs) {
        const int fd = rawSocket(supervisorPort());
        ASSERT_GE(fd, 0);
        if (!in.empty()) {
            ASSERT_EQ(::write(fd, in.data(), in.size()), static_cast<ssize_t>(in.size()));
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
        EXPECT_TRUE(ping(supervisorPort()));
    }
    // A well-formed frame whose body is no message gets the failure reply.
    {
        VnConnection c(VnString("127.0.0.1"), supervisorPort(), VnConnection::kTcp, 2000);
        ASSERT_TRUE(c.active());
        ASSERT_GT(c.send("xy", 2), 0);
        int len = 0;
        char* buf = c.receive(len);
        ASSERT_NE(buf, nullptr);
        VnMessage reply;
        EXPECT_EQ(reply.unpack(buf, len), 0);
        delete[] buf;
        EXPECT_EQ(reply.tag(), 0);
    }
}

TEST_F(FarmSimTest, StopIsBoundedWithIdleConnectionsOpen) {
    const int a = rawSocket(supervisorPort());
    const int b = rawSocket(workerPort());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(ping(supervisorPort()));  // the idle ones have been accepted
    const auto t0 = Clock::now();
    sim().stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_FALSE(sim().running());
    ::close(a);
    ::close(b);
    // And it starts again.
    ASSERT_TRUE(sim().start()) << sim().error();
    EXPECT_TRUE(ping(sim().supervisorPort()));
}

TEST(FarmSimRestartTest, AFarmComesBackOnThePortsOfOneJustStopped) {
    std::vector<int> ports;
    {
        FarmSimRunner first;
        ASSERT_TRUE(first.started()) << first->error();
        ports = {first->supervisorPort(), first->subPort(), first->workerPort()};
        // Connections the farm has accepted and closes itself when it stops
        // leave their ports lingering for a minute after it has gone.
        std::vector<int> open;
        for (int port : ports) {
            open.push_back(rawSocket(port));
            ASSERT_GE(open.back(), 0) << port;
            ASSERT_TRUE(ping(port)) << port;
        }
        first->stop();
        for (int fd : open) {
            ::close(fd);
        }
    }
    FarmSimOptions o = farmSimTestOptions();
    o.supervisorPort = ports[0];
    o.subPort = ports[1];
    o.workerPort = ports[2];
    FarmSimRunner again(o);
    ASSERT_TRUE(again.started()) << again->error();
    for (int port : ports) {
        EXPECT_TRUE(ping(port)) << port;
    }
    // Two farms still never share a port.
    FarmSim third(o);
    EXPECT_FALSE(third.start());
    EXPECT_FALSE(third.error().empty());
}

// The threads that served the recording handler's requests.
std::mutex servingMutex;
std::set<long> servingThreads;

// Waits (at most ten seconds) until the condition holds.
template <class F>
bool waitFor(F&& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void recordServingThread(FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {
    std::lock_guard<std::mutex> guard(servingMutex);
    servingThreads.insert(static_cast<long>(::syscall(SYS_gettid)));
}

TEST_F(FarmSimTest, ConnectionsOneAfterAnotherReuseTheServingThreads) {
    {
        std::lock_guard<std::mutex> guard(servingMutex);
        servingThreads.clear();
    }
    sim().handle(7001, recordServingThread, FarmSimPeer::kSupervisor);
    FarmSimPool& pool = sim().ext<FarmSimPool>();
    for (int i = 0; i < 50; ++i) {
        // The next connection comes once the thread of the last one has
        // given up its slot (it does so just after its reply), so every
        // connection finds a thread waiting besides the one it wakes.
        ASSERT_TRUE(waitFor([&] { return pool.waiting() == pool.threads(); })) << i;
        VnMessage request(7001);
        VnMessage reply;
        ASSERT_TRUE(converse(supervisorPort(), request, reply)) << i;
    }
    {
        // One conversation at a time needs one serving thread and the one
        // left waiting; a thread per connection would be fifty.
        std::lock_guard<std::mutex> guard(servingMutex);
        EXPECT_LE(servingThreads.size(), 2u);
    }
    EXPECT_LE(pool.threads(), 2);
    EXPECT_EQ(sim().served(7001), 50);
    // Several open at once each get a thread, and all are still answered.
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(rawSocket(supervisorPort()));
        ASSERT_GE(idle.back(), 0);
    }
    ASSERT_TRUE(ping(supervisorPort()));
    for (int fd : idle) {
        ::close(fd);
    }
    EXPECT_TRUE(ping(supervisorPort()));
    sim().handle(7001, nullptr, FarmSimPeer::kSupervisor);
}

TEST_F(FarmSimTest, ConversationsAtOnceOnEveryPortAreAllAnswered) {
    {
        std::lock_guard<std::mutex> guard(servingMutex);
        servingThreads.clear();
    }
    const int sides = FarmSimPeer::kSupervisor | FarmSimPeer::kSubSupervisor | FarmSimPeer::kWorker;
    sim().handle(7001, recordServingThread, sides);
    // Two clients on each TCP port and one sending datagrams, all at once:
    // every thread that waits on the ports takes connections and datagrams
    // of every kind.
    const std::vector<int> ports = {supervisorPort(), subPort(), workerPort()};
    const int kClients = 6;
    const int kEach = 30;
    std::vector<int> unanswered(kClients + 1, 0);
    std::vector<std::thread> clients;
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                VnMessage request(7001);
                VnMessage reply;
                if (!converse(ports[static_cast<size_t>(t) % ports.size()], request, reply, 5000)) {
                    ++unanswered[static_cast<size_t>(t)];
                }
            }
        });
    }
    clients.emplace_back([&] {
        for (int i = 0; i < 10; ++i) {
            VnMessage request(400);
            VnMessage reply;
            if (!telegram(supervisorPort(), request, reply, 2000) || reply.tag() != 1) {
                ++unanswered[kClients];
            }
        }
    });
    for (std::thread& c : clients) {
        c.join();
    }
    EXPECT_EQ(unanswered, std::vector<int>(kClients + 1, 0));
    EXPECT_EQ(sim().served(7001), kClients * kEach);
    {
        // About a thread per client (and the datagrams' sender), the one
        // left waiting and some on their way back; a thread per connection
        // would be 180.
        std::lock_guard<std::mutex> guard(servingMutex);
        EXPECT_LE(servingThreads.size(), static_cast<size_t>(kClients + 4));
    }
    sim().handle(7001, nullptr, sides);
}

namespace {

// True when something (a refusal, the end) has come on fd.
bool readable(int fd) {
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN;
    return ::poll(&p, 1, 0) == 1;
}

// Fills a farm of one connection with an idle one (idle, the caller's to
// close): true once a ping is refused. A ping can overtake the idle
// connection for the slot, which then refuses the idle one: it connects
// again.
bool fillTheOneSlot(int port, int& idle) {
    idle = rawSocket(port);
    for (int i = 0; i < 100 && idle >= 0; ++i) {
        VnMessage request(400);
        VnMessage reply;
        if (!converse(port, request, reply)) {
            return false;
        }
        if (reply.tag() == 5) {
            return true;
        }
        if (readable(idle)) {
            ::close(idle);
            idle = rawSocket(port);
        }
        ::usleep(10000);
    }
    return false;
}

// The descriptors this process has open.
int openDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// The reply the farm sends on a connection made beyond its limit, the
// request (a ping) sent only after pauseMs, its header and body in two
// writes. Tag -1 when none was read.
int lateRequestReply(int port, int pauseMs, std::string& error) {
    const int fd = rawSocket(port);
    if (fd < 0) {
        error = "cannot connect";
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    VnConnection c(fd, VnConnection::kTcp, 2000);
    VnMessage request(400);
    request.pack();
    const std::string frame =
        frameAround(std::string(request.packContents(), static_cast<size_t>(request.packSize())));
    // In two writes, as a client writing the header apart from the body does.
    for (size_t at : {size_t(0), size_t(9)}) {
        const size_t n = at == 0 ? 9 : frame.size() - 9;
        if (::send(fd, frame.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) {
            error = std::string("send: ") + std::strerror(errno);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int len = 0;
    char* buf = c.receive(len);
    if (buf == nullptr) {
        error = std::string("receive: ") + c.error().value().value();
        return -1;
    }
    VnMessage reply;
    const int bad = reply.unpack(buf, len);
    delete[] buf;
    return bad == 0 ? reply.tag() : -1;
}

}  // namespace

TEST(FarmSimLimitTest, ConnectionsBeyondTheLimitAreRefused) {
    FarmSimOptions o = farmSimTestOptions();
    o.maxConnections = 1;
    FarmSimRunner farm(o);
    ASSERT_TRUE(farm.started()) << farm->error();
    // Once the farm has taken the idle connection on, the next is refused.
    int idle = -1;
    EXPECT_TRUE(fillTheOneSlot(farm->supervisorPort(), idle));
    ::close(idle);
}

TEST(FarmSimLimitTest, ARefusalIsReadWhenTheRequestComesLate) {
    const int before = openDescriptors();
    {
        FarmSimOptions o = farmSimTestOptions();
        o.maxConnections = 1;
        FarmSimRunner farm(o);
        ASSERT_TRUE(farm.started()) << farm->error();
        const int port = farm->supervisorPort();
        int idle = -1;
        const bool full = fillTheOneSlot(port, idle);
        if (!full) {
            ::close(idle);
        }
        ASSERT_TRUE(full);
        // The farm has refused and shut its side down before the request
        // comes: the client's writes must not meet a reset before it has
        // read the refusal.
        for (int i = 0; i < 3; ++i) {
            std::string error;
            EXPECT_EQ(lateRequestReply(port, 50, error), 5) << "try " << i << ": " << error;
        }
        {
            // A refused connection still open when the farm stops.
            const int last = rawSocket(port);
            ASSERT_GE(last, 0);
            VnConnection c(last, VnConnection::kTcp, 2000);
            int len = 0;
            char* buf = c.receive(len);
            EXPECT_NE(buf, nullptr);
            delete[] buf;
            farm->stop();
        }
        ::close(idle);
        // Nothing the refusals kept open outlives the farm's stop.
        EXPECT_EQ(openDescriptors(), before);
    }
}

namespace {

struct Counter {
    int calls = 0;
};

struct Bound {
    explicit Bound(FarmSim& s) : jobs(s.state().jobs().length()) {}
    int jobs;
};

void countingHandler(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer& peer) {
    ++sim.ext<Counter>().calls;
    reply.tag(peer.side == FarmSimPeer::kWorker ? 21 : 20);
}

}  // namespace

TEST_F(FarmSimTest, ExtensionsAndLocalHandlers) {
    Counter& c = sim().ext<Counter>();
    EXPECT_EQ(&c, &sim().ext<Counter>());
    EXPECT_EQ(sim().ext<Bound>().jobs, farmSimTestOptions().state.jobs);

    sim().handle(400, countingHandler, FarmSimPeer::kSupervisor | FarmSimPeer::kWorker);
    VnMessage request(400);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), request, reply));
    EXPECT_EQ(reply.tag(), 20);
    ASSERT_TRUE(converse(workerPort(), request, reply));
    EXPECT_EQ(reply.tag(), 21);
    EXPECT_EQ(c.calls, 2);
    // The sub port keeps the registered handler.
    EXPECT_TRUE(ping(subPort()));
    sim().handle(400, nullptr, FarmSimPeer::kSupervisor | FarmSimPeer::kWorker);
    EXPECT_TRUE(ping(supervisorPort()));

    // Handlers can also be run without sockets.
    FarmSimPeer peer;
    VnMessage direct(107);
    EXPECT_TRUE(sim().dispatch(direct, reply, peer));
    EXPECT_EQ(reply.contenttype(), VnTime::kType);
}

// What the farm notes of the requests it is sent (work and instance
// reports, fired events) keeps only the newest: a client that sent them for
// days grew the farm by every one.
TEST_F(FarmSimTest, NotesOfRequestsKeepTheNewest) {
    struct Case {
        const char* what;
        int tag;
        int side;
        std::function<VnMessage(int)> request;
        std::function<std::size_t()> kept;
        std::function<int()> newest;  // the number in the newest note
    };
    auto work = [](int tag, int n) {
        VnMessage m(tag);
        auto* w = new VnWork();
        w->pid(999999);  // no such job: noted, nothing changed
        w->seq(n);
        m.content(w);
        return m;
    };
    RunningFarm& running = sim().ext<RunningFarm>();
    FarmBook& book = sim().ext<FarmBook>();
    const std::vector<Case> cases = {
        {"work reports on the sub port", kVnReportWork, FarmSimPeer::kSubSupervisor,
         [&](int n) { return work(kVnReportWork, n); },
         [&] { return running.supervisorReports.size(); },
         [&] { return running.supervisorReports.back().seq(); }},
        {"work reports to a worker", kVnReportWork, FarmSimPeer::kWorker,
         [&](int n) { return work(kVnReportWork, n); },
         [&] { return running.workerReports.size(); },
         [&] { return running.workerReports.back().seq(); }},
        {"instance reports to a worker", kVnReportJob, FarmSimPeer::kWorker,
         [](int n) {
             VnMessage m(kVnReportJob);
             auto* sub = new VnSubjob();
             sub->pid(999999);
             sub->id(n);
             m.content(sub);
             return m;
         },
         [&] { return running.jobReports.size(); }, [&] { return running.jobReports.back().id(); }},
        {"fired events", kVnTrigger, FarmSimPeer::kSupervisor,
         [](int n) {
             VnMessage m(kVnTrigger);
             auto* events = new VnStringList();
             events->push(new VnString(std::to_string(n).c_str()));
             m.content(events);
             return m;
         },
         [&] { return book.events.size(); }, [&] { return std::atoi(book.events.back().c_str()); }},
    };
    const int sent = static_cast<int>(kNewestRecords * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t most = 0;
        FarmSimPeer peer;
        peer.side = c.side;
        for (int n = 1; n <= sent; ++n) {
            VnMessage request = c.request(n);
            VnMessage reply;
            ASSERT_TRUE(sim().dispatch(request, reply, peer));
            auto lock = sim().lock();
            most = std::max(most, c.kept());
        }
        auto lock = sim().lock();
        EXPECT_GE(c.kept(), kNewestRecords);
        EXPECT_LE(most, kNewestRecords + kNewestRecords / 4);
        EXPECT_EQ(c.newest(), sent);
    }
}

TEST(FarmSimParallelTest, SeveralFarmsAtOnce) {
    FarmSimOptions a = farmSimTestOptions();
    FarmSimOptions b = farmSimTestOptions();
    b.domain = VnString("other");
    FarmSimRunner one(a);
    FarmSimRunner two(b);
    ASSERT_TRUE(one.started());
    ASSERT_TRUE(two.started());
    EXPECT_NE(one->supervisorPort(), two->supervisorPort());
    VnMessage request(402);
    VnMessage reply;
    ASSERT_TRUE(converse(two->supervisorPort(), request, reply));
    auto* d = dynamic_cast<VnDomain*>(reply.content());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->value().value(), "other");
}

namespace {

class FarmSimServiceLogTest : public FarmSimFixture {
protected:
    void configure(FarmSimOptions& o) override { o.serviceLogFolder = VnString(folder().c_str()); }
    std::vector<std::string> lines(const char* name) {
        std::ifstream in(folder() + "/" + name);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
};

}  // namespace

TEST_F(FarmSimServiceLogTest, EachSideLogsItsRequestsAndMarksFailuresAsErrors) {
    EXPECT_TRUE(ping(supervisorPort()));
    EXPECT_TRUE(ping(workerPort()));
    VnMessage unknown(99999);
    VnMessage reply;
    ASSERT_TRUE(converse(supervisorPort(), unknown, reply));
    sim().handle(4242, [](FarmSim&, VnMessage&, VnMessage& r, const FarmSimPeer&) {
        r.tag(VnMessage::kErrorReply);
    });
    VnMessage refused(4242);
    ASSERT_TRUE(converse(supervisorPort(), refused, reply));

    const std::vector<std::string> supervisor = lines("supelog");
    ASSERT_EQ(supervisor.size(), 4u);
    EXPECT_THAT(supervisor[0], ::testing::HasSubstr("INFO    supervisor listening on port " +
                                                    std::to_string(supervisorPort())));
    EXPECT_THAT(supervisor[1],
                ::testing::HasSubstr("INFO    request 400 (ping) from 127.0.0.1 answered"));
    EXPECT_THAT(supervisor[2],
                ::testing::HasSubstr("ERROR   request 99999 from 127.0.0.1: unknown request"));
    EXPECT_THAT(
        supervisor[3],
        ::testing::HasSubstr("ERROR   request 4242 from 127.0.0.1: answered with tag 4 (error)"));
    // "yyyy/MM/dd HH:mm:ss " before the level.
    EXPECT_THAT(supervisor[1], ::testing::MatchesRegex("^[0-9]{4}/[0-9]{2}/[0-9]{2} "
                                                       "[0-9]{2}:[0-9]{2}:[0-9]{2} INFO .*"));

    const std::vector<std::string> worker = lines("workerlog");
    ASSERT_EQ(worker.size(), 2u);
    EXPECT_THAT(worker[1],
                ::testing::HasSubstr("INFO    request 400 (ping) from 127.0.0.1 answered"));

    sim().forceReply(FarmSim::kFail, 1);
    VnMessage again(400);
    ASSERT_TRUE(converse(supervisorPort(), again, reply));
    // A forced reply is the farm misbehaving on purpose, not a request it served.
    EXPECT_EQ(lines("supelog").size(), 4u);
}

TEST_F(FarmSimTest, WithoutAServiceLogFolderNothingIsWritten) {
    EXPECT_TRUE(ping(supervisorPort()));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/supelog"));
    EXPECT_FALSE(std::filesystem::exists(folder() + "/workerlog"));
}

namespace {

// A tick writes the frames it completed after it gave the state lock back:
// a frame that takes its time keeps no request waiting on the farm.
TEST(FarmSimFrames, FramesAreWrittenOutsideTheStateLock) {
    FarmSimOptions o = farmSimTestOptions();
    o.state.outputFolder = VnString("/frames");
    std::mutex gate;
    std::condition_variable opened;
    bool armed = false;
    bool released = false;
    int writing = 0;
    int written = 0;
    o.state.frameWriter = [&](const std::string&, int, int) {
        std::unique_lock<std::mutex> lock(gate);
        if (armed) {
            ++writing;
            opened.notify_all();
            // Bounded: a test that fails lets the writer go after 10 s.
            opened.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        }
        ++written;
        return true;
    };
    FarmSim sim(o);
    {
        std::lock_guard<std::mutex> lock(gate);
        armed = true;
        written = 0;
    }
    std::thread ticker([&] { sim.tick(3600); });
    bool entered = false;
    {
        std::unique_lock<std::mutex> lock(gate);
        entered = opened.wait_for(lock, std::chrono::seconds(10), [&] { return writing > 0; });
    }
    EXPECT_TRUE(entered) << "no frame was written";
    bool lockFree = false;
    std::thread other([&] {
        std::unique_lock<std::recursive_mutex> state(sim.mutex(), std::try_to_lock);
        lockFree = state.owns_lock();
    });
    other.join();
    EXPECT_TRUE(lockFree) << "the state lock was held while a frame was written";
    {
        std::lock_guard<std::mutex> lock(gate);
        released = true;
    }
    opened.notify_all();
    ticker.join();
    EXPECT_GT(written, 1);
}

}  // namespace
