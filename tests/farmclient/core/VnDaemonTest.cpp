/*
 * Runs daemons inside the test process and feeds them through real loopback sockets. Most tests
 * work on one thread: a message is sent first and waits in the kernel until eventloop() is called,
 * which passes it to eventhandler() and returns how many messages were served. Messages the loop
 * refuses are not counted and don't reach the handler. The rejection test needs a second thread
 * because its caller blocks for an answer. The bind pause, size limit and debug verbosity belong
 * to the whole process and are put back after use.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "LoopbackPeer.h"
#include "core/VnClient.h"
#include "core/VnDaemon.h"
#include "core/VnMediator.h"
#include "core/VnStringList.h"
#include "model/VnPost.h"
#include "model/VnProperty.h"
#include "model/VnPropertyHash.h"

namespace {

const int kLoopback = static_cast<int>(INADDR_LOOPBACK);

// A daemon that keeps what reaches its handler and answers TCP callers.
class RecordingDaemon : public VnDaemon {
public:
    struct Got {
        int tag;
        std::string mac;
        int version;
    };
    std::vector<Got> got;

protected:
    // Only TCP callers get an answer. The entry is recorded first, so the order of got is the
    // order in which messages were served.
    void eventhandler(int tag, VnMessage& message, VnConnection& c) override {
        got.push_back(Got{tag, message.macaddress().value().str(), c.version()});
        if (c.type() == VnConnection::kTcp) {
            VnMessage answer(1);
            reply(answer, c);
        }
    }
};

// Sends a packed message exactly as given (no stamping) over TCP or UDP and
// returns the connection so that the test can read an answer.
std::unique_ptr<VnConnection> sendRaw(int port, int kind, VnMessage& m) {
    std::unique_ptr<VnConnection> c(new VnConnection(VnString("127.0.0.1"), port, kind, 2000));
    m.pack();
    c->send(m.packContents(), m.packSize());
    m._clear();
    return c;
}

class DaemonTest : public ClientFixture {
protected:
    // The base fixture comes up first and goes down last. A pause of 1 keeps the bind retry tests
    // short, and -1 takes the size limit away so that only the test that sets one is affected.
    void SetUp() override {
        ClientFixture::SetUp();
        VnServer::bindRetryPause(1);
        VnDaemon::setSizeLimit(-1);
    }
    void TearDown() override {
        VnServer::bindRetryPause(-1);
        VnDaemon::setSizeLimit(-1);
        ClientFixture::TearDown();
    }
};

TEST_F(DaemonTest, CountedLoopsEndAtOnceOrAfterAQuietWait) {
    RecordingDaemon d;
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kTcp), 1);
    // Three quiet rounds of 20 ms stay far below the two seconds allowed, while eventloop(0) has
    // no round to wait for.
    d.timeout(20);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(d.eventloop(0), 0);
    EXPECT_EQ(d.eventloop(3), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(d.type(), 85);
}

TEST_F(DaemonTest, MessagesReachTheHandlerWithAMacAddressFromThePeer) {
    RecordingDaemon d;
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kTcp), 1);
    // Port indexes follow the order of opening: port(0) is the TCP port and port(1) the UDP one.
    // Swapping these lines would send the messages to the wrong sockets.
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kUdp), 1);
    d.timeout(2000);

    VnMessage blank(1101);
    std::unique_ptr<VnConnection> tcp = sendRaw(d.port(0), VnConnection::kTcp, blank);
    ASSERT_EQ(d.eventloop(1), 1);
    int len = 0;
    std::unique_ptr<char[]> answer(tcp->receive(len));
    ASSERT_NE(answer, nullptr);
    VnMessage back;
    back.unpack(answer.get(), len);
    EXPECT_EQ(back.tag(), 1);
    // Fails only if the answer has no hardware address although this machine has one. In a
    // container without Ethernet both are blank, and that is accepted.
    EXPECT_FALSE(back.macaddress().blank() && !VnConnection::primarymacaddress().blank());

    VnMessage stamped(1104);
    stamped.macaddress(VnMacAddress(VnString("AA:BB:CC:DD:EE:FF")));
    sendRaw(d.port(1), VnConnection::kUdp, stamped);
    ASSERT_EQ(d.eventloop(1), 1);

    // A message with tag 0 is not served.
    VnMessage nothing(0);
    sendRaw(d.port(1), VnConnection::kUdp, nothing);
    // The datagram does arrive, but the result counts messages served, so it stays 0.
    EXPECT_EQ(d.eventloop(1), 0);

    ASSERT_EQ(d.got.size(), 2u);
    EXPECT_EQ(d.got[0].tag, 1101);
    // The first message had no hardware address, so the loop built one from the peer's IP address.
    // The second brought its own, and that one is kept.
    EXPECT_EQ(d.got[0].mac, "EE:EE:7F:00:00:01");
    EXPECT_EQ(d.got[0].version, 530);
    EXPECT_EQ(d.got[1].mac, "AA:BB:CC:DD:EE:FF");
}

TEST_F(DaemonTest, PeerAddressesBecomeMacTexts) {
    // The text the loop writes for a peer without a hardware address.
    const struct {
        const char* address;
        const char* mac;
    } cases[] = {{"192.168.1.32", "EE:EE:C0:A8:01:20"}, {"10.0.0.255", "EE:EE:0A:00:00:FF"}};
    for (const auto& c : cases) {
        const VnString hex = VnAddress(VnString(c.address)).hexvalue().replacevalue(".", ":", 1);
        EXPECT_EQ((VnString("EE:EE:") + hex).str(), c.mac);
    }
}

TEST_F(DaemonTest, RestrictedDomainsRefuseMessagesWithoutAFarmDomain) {
    settings("client_flags = restrict_domain\n");
    RecordingDaemon d;
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kTcp), 1);
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kUdp), 1);
    d.timeout(2000);

    VnMessage tcpRequest(400);
    std::unique_ptr<VnConnection> tcp = sendRaw(d.port(0), VnConnection::kTcp, tcpRequest);
    EXPECT_EQ(d.eventloop(1), 0);
    int len = 0;
    std::unique_ptr<char[]> answer(tcp->receive(len));
    ASSERT_NE(answer, nullptr);
    // Starts with tag 9, so that reading 0 proves the tag came from the answer. A refused TCP
    // caller is told so and need not wait for its time-out.
    VnMessage back(9);
    back.unpack(answer.get(), len);
    EXPECT_EQ(back.tag(), 0);
    EXPECT_TRUE(debugHas("WARNING: ignoring undefined domain communication - 127.0.0.1\n"));

    VnMessage udpRequest(400);
    std::unique_ptr<VnConnection> udp = sendRaw(d.port(1), VnConnection::kUdp, udpRequest);
    EXPECT_EQ(d.eventloop(1), 0);
    // No answer is expected, so the wait is cut from 2000 ms to keep the test quick.
    udp->timeout(50);
    EXPECT_EQ(std::unique_ptr<char[]>(udp->receive(len)), nullptr) << "no answer over UDP";

    VnMessage withDomain(400);
    withDomain.vorndomain(VnString("farmA"));
    sendRaw(d.port(1), VnConnection::kUdp, withDomain);
    EXPECT_EQ(d.eventloop(1), 1);
    // One entry from three messages: neither of the two without a domain reached the handler.
    EXPECT_EQ(d.got.size(), 1u);
}

TEST_F(DaemonTest, ASizeLimitEndsAnEndlessLoopAfterOneConnection) {
    RecordingDaemon d;
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kUdp), 1);
    d.timeout(20);
    // With a limit of 0 the size check ends the loop even though -1 asks it to run for ever. The
    // one message is queued beforehand and still served, hence the result of 1.
    VnDaemon::setSizeLimit(0);
    VnMessage m(1104);
    sendRaw(d.port(0), VnConnection::kUdp, m);
    EXPECT_EQ(d.eventloop(-1), 1);
}

TEST_F(DaemonTest, APortInUseIsAnErrorAfterBoundedRetries) {
    // Holds the port for the whole test, so no retry can succeed.
    LoopbackListener taken;
    RecordingDaemon d;
    d.bindRetries(2);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(d.openport(kLoopback, taken.port(), VnServer::kTcp), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(d.error().integervalue(), 1050);
    const std::string log = debugText();
    EXPECT_NE(log.find("ERROR: tcp bind fail: Address already in use\n"), std::string::npos);
    size_t waits = 0;
    // Counts the attempts in the log. Two retries come on top of the first bind, which makes
    // three.
    for (size_t at = log.find("waiting for tcp socket"); at != std::string::npos;
         at = log.find("waiting for tcp socket", at + 1)) {
        ++waits;
    }
    EXPECT_EQ(waits, 3u) << "the first bind and two retries";
}

TEST_F(DaemonTest, RecordsAreGatedByTheVerbosityBits) {
    LoopbackListener taken;
    RecordingDaemon d;
    d.bindRetries(0);
    const int saved = vn_debug_verb();
    // Clears just the two bits. The failed bind would otherwise write an error record and
    // display() its info records.
    vn_debug_verbosity(saved & ~(VnDaemon::kErrorBit | VnDaemon::kInfoBit));
    EXPECT_EQ(d.openport(kLoopback, taken.port(), VnServer::kTcp), 0);
    d.display();
    // Verbosity is process-wide, so it is restored before the check.
    vn_debug_verbosity(saved);
    EXPECT_EQ(debugText(), "");
}

TEST_F(DaemonTest, RejectAnswersAWaitingCallerWithTag5) {
    RecordingDaemon d;
    // A deferred port is only registered here and opened by the call below. The qualified name
    // selects the VnServer version without arguments, not the one with an address and a port used
    // elsewhere.
    d.addport(kLoopback, 0, 0, VnServer::kTcp, VnServer::kDeferred);
    ASSERT_TRUE(d.VnServer::openport());
    VnAddress who;
    EXPECT_EQ(d.reject(who), 0) << "nobody waiting";

    // Starts as true, so that false afterwards must come from the rejected call.
    bool converse = true;
    VnMessage reply;
    VnClient client;
    client.conversetimeout(2000);
    // converse() blocks until it is answered, so it can't share a thread with reject(). The thread
    // writes converse and reply, which may be read only after the join.
    std::thread caller([&] {
        VnMessage request(400);
        converse = client.converse(VnString("127.0.0.1"), d.port(0), request, reply);
    });
    int rejected = 0;
    // The caller may not have connected yet, in which case reject() returns 0 and is tried again.
    // 200 tries with 5 ms between them allow about a second.
    for (int i = 0; i < 200 && rejected == 0; ++i) {
        rejected = d.reject(who);
        if (rejected == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    caller.join();
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(who.stringvalue().str(), "127.0.0.1");
    // A rejection counts as a failed exchange, yet the reply is filled in: its tag 5 is what
    // separates it from a time-out.
    EXPECT_FALSE(converse);
    EXPECT_TRUE(client.rejected());
    EXPECT_EQ(reply.tag(), 5);
    EXPECT_EQ(reply.version(), 350);
}

TEST_F(DaemonTest, DisplayListsThePorts) {
    RecordingDaemon d;
    ASSERT_EQ(d.openport(kLoopback, 0, VnServer::kUdp), 1);
    d.display();
    EXPECT_TRUE(debugHas("INFO: opened address: 127.0.0.1 port: " + std::to_string(d.port(0)) +
                         " type: udp.\n"));
    EXPECT_TRUE(debugHas("INFO: mac address: " + VnClient::currentmacaddress().value().str()));
}

TEST_F(DaemonTest, StandardStreamsStayWhenAskedToAndNothingIsPruned) {
    // Looks like an old log. It must survive, because without redirection there is no log file
    // whose older copies could be pruned.
    dir_.put("d.log.1", "x");
    RecordingDaemon d;
    d.redirectOutput(VnString("stdout"), 3);
    EXPECT_EQ(d.logfile().str(), "");
    d.manageLogs();
    EXPECT_EQ(dir_.get("d.log.1"), "x");
    EXPECT_TRUE(debugHas("INFO: pipe output to STDOUT\n"));
}

TEST_F(DaemonTest, RedirectedOutputGoesToTheLogAndOldLogsArePruned) {
    const std::string log = dir_.file("d.log");
    const long long now = static_cast<long long>(std::time(nullptr));
    int age = 300;
    for (const char* n : {"5", "6", "7"}) {
        dir_.put(std::string("d.log.") + n, n);
        // The times are set by hand because files written in quick succession could share one. The
        // suffixes 5, 6 and 7 become 300, 200 and 100 seconds old, so 5 is the oldest.
        struct utimbuf t {};
        t.actime = t.modtime = static_cast<std::time_t>(now - age);
        ::utime((log + "." + n).c_str(), &t);
        age -= 100;
    }
    // The redirection changes this process's standard streams: run it in a
    // child.
    EXPECT_EXIT(
        {
            RecordingDaemon d;
            d.redirectOutput(VnString(log.c_str()), 2);
            d.manageLogs();
            std::printf("to standard output\n");
            std::fflush(stdout);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The file held "5", so an empty read shows that it is gone. The child asked to keep two logs,
    // and the two newest remain.
    EXPECT_EQ(dir_.get("d.log.5"), "") << "the oldest is removed";
    EXPECT_EQ(dir_.get("d.log.6"), "6");
    EXPECT_EQ(dir_.get("d.log.7"), "7");
    // The child wrote this file and has ended by now, since EXPECT_EXIT waits for it. Both the
    // daemon's own records and plain printf output must be in it.
    const std::string text = dir_.get("d.log");
    EXPECT_NE(text.find("INFO: removing log file: " + log + ".5\n"), std::string::npos);
    EXPECT_NE(text.find("to standard output\n"), std::string::npos);
}

// ---------------------------------------------------------------- mediator

TEST_F(DaemonTest, TheMediatorKeepsPostsTextsAndStatistics) {
    VnMediator m;
    EXPECT_EQ(m.type(), 200000);
    EXPECT_EQ(m.typeXML().str(), "mediator");
    ASSERT_EQ(m.openport(kLoopback, 0, VnServer::kUdp), 1);
    m.timeout(2000);
    VnClient client;
    // Sends one message and runs the loop for exactly one. The loop has to report 1 even for
    // contents the mediator ignores: they are served but change nothing.
    auto deliver = [&](int tag, VnPack* content) {
        VnMessage message(tag);
        if (content) {
            message.content(content);
        }
        EXPECT_TRUE(client.telegram(VnString("127.0.0.1"), m.port(0), message));
        EXPECT_EQ(m.eventloop(1), 1);
    };

    auto* post = new VnPost();
    post->triggers(VnString("done"));
    deliver(1101, post);
    EXPECT_EQ(m.post().triggers().str(), "done");
    auto* later = new VnPost();
    later->triggers(VnString("again"));
    deliver(1101, later);
    EXPECT_EQ(m.post().triggers().str(), "again");

    auto* ab = new VnStringList();
    ab->push(new VnString("a"));
    ab->push(new VnString("b"));
    deliver(1104, ab);
    deliver(1104, new VnStringList());
    // Only the first string of the list is kept, so "a" and "b" leave "a". The empty list sent
    // afterwards has no first string and leaves the buffer alone.
    EXPECT_EQ(m.buffer().str(), "a");

    auto* stats = new VnPropertyHash();
    stats->set(new VnProperty(), VnString("cpu"));
    stats->set(new VnProperty(), VnString("mem"));
    deliver(1201, stats);
    EXPECT_EQ(m.stats().length(), 2);

    // A content of another kind, or none, changes nothing.
    deliver(1101, new VnStringList());
    deliver(1104, nullptr);
    deliver(999, nullptr);
    EXPECT_EQ(m.post().triggers().str(), "again");
    EXPECT_EQ(m.buffer().str(), "a");
}

}  // namespace
