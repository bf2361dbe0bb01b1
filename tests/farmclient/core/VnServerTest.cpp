/*
 * Runs VnServer on the loopback interface with real sockets. Ports are opened first, their
 * system-chosen numbers are read back through port(), and a VnConnection client sends to them.
 * service() then hands out a connection, which the tests own and read from within the same thread,
 * so a client has to send before service() is called. Port selection by mask and a bind that
 * cannot succeed are covered as well.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "LoopbackPeer.h"
#include "ScratchDir.h"
#include "core/VnConnection.h"
#include "core/VnServer.h"

namespace {

// INADDR_LOOPBACK is 0x7F000001 in host byte order; it fits a signed int, so the cast keeps its
// value.
const int kLoopback = static_cast<int>(INADDR_LOOPBACK);

TEST(Server, PortsOpenOnChosenPortsAndKeepTheirOrder) {
    VnServer s;
    EXPECT_FALSE(s.active());
    // Port 0 lets the system pick a free port, so the test cannot collide with a running service;
    // the real number comes from port(0).
    ASSERT_TRUE(s.openport(kLoopback, 0, VnServer::kUdp));
    EXPECT_TRUE(s.active());
    EXPECT_GT(s.port(0), 0);
    EXPECT_EQ(s.address(0), kLoopback);
    // Kept to prove that opening a second port leaves the first one's socket alone.
    const int first = s.sock(0);
    ASSERT_TRUE(s.openport(kLoopback, 0, VnServer::kTcp));
    EXPECT_EQ(s.sock(0), first);
    EXPECT_GT(s.port(1), 0);
    EXPECT_EQ(s.length(), 2);
    EXPECT_EQ(s.porttype(0).str(), "udp");
    EXPECT_EQ(s.porttype(1).str(), "tcp");
    s.addport(0, 0, 3);
    s.addport(0, 0, 0, VnServer::kMulticastUdp);
    EXPECT_EQ(s.porttype(2).str(), "unknown");
    EXPECT_EQ(s.porttype(3).str(), "multicast_udp");
    // Four entries exist by now, so the loop fills the table from index 4; the call after it must
    // be refused without changing the length.
    for (int i = s.length(); i < VnServer::kMaxPorts; ++i) {
        EXPECT_TRUE(s.addport(0, 0, 3));
    }
    EXPECT_FALSE(s.addport(0, 0, 3));
    EXPECT_EQ(s.length(), VnServer::kMaxPorts);
    s.release();
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.sock(0), -1);
}

TEST(Server, ServesFramesAndDatagrams) {
    VnServer s;
    s.timeout(2000);
    ASSERT_TRUE(s.openport(kLoopback, 0, VnServer::kTcp));
    ASSERT_TRUE(s.openport(kLoopback, 0, VnServer::kUdp));

    VnConnection client(VnString("127.0.0.1"), s.port(0), VnConnection::kTcp, 2000);
    ASSERT_TRUE(client.active());
    // The kernel completes the connection and buffers the bytes before service() accepts it, so no
    // second thread is needed.
    ASSERT_GT(client.send("request", 7), 0);
    std::unique_ptr<VnConnection> in(s.service(1));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(in->type(), VnConnection::kTcp);
    EXPECT_EQ(in->address().stringvalue(), VnString("127.0.0.1"));
    int len = 0;
    // receive() gives the caller an array to free with delete[], hence the array form of
    // unique_ptr. The text is built from len, not from a terminator.
    std::unique_ptr<char[]> got(in->receive(len));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got.get(), static_cast<size_t>(len)), "request");
    ASSERT_GT(in->send("reply", 5), 0);
    std::unique_ptr<char[]> back(client.receive(len));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back.get(), static_cast<size_t>(len)), "reply");

    VnConnection dgram(VnString("127.0.0.1"), s.port(1), VnConnection::kUdp, 2000);
    ASSERT_EQ(dgram.send("event", 5), 5);
    std::unique_ptr<VnConnection> u(s.service(1));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type(), VnConnection::kUdp);
    std::unique_ptr<char[]> ev(u->receive(len));
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(std::string(ev.get(), static_cast<size_t>(len)), "event");
    // Destroyed before the check below, since it is the destructor that must not close the socket.
    u.reset();
    // The datagram connection borrowed the port's socket.
    EXPECT_GE(s.sock(1), 0);
    EXPECT_TRUE(s.ready(1) == false);
}

TEST(Server, SelectionMasks) {
    VnServer s;
    s.timeout(0);
    // Masks are sets of bits: 3 takes selections 1 and 2, while 1 takes just selection 1.
    s.addport(kLoopback, 0, 0, VnServer::kUdp, 3);
    s.addport(kLoopback, 0, 0, VnServer::kUdp, 1);
    ASSERT_TRUE(s.openport());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(s.service(2), nullptr);
    EXPECT_EQ(s.status(), -2);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

    // The datagrams stay queued at the server's sockets after each client is destroyed.
    for (int i = 0; i < 2; ++i) {
        VnConnection c(VnString("127.0.0.1"), s.port(i), VnConnection::kUdp, 200);
        ASSERT_EQ(c.send("x", 1), 1);
    }
    s.timeout(1000);
    EXPECT_TRUE(s.ready(2));
    std::unique_ptr<VnConnection> first(s.service(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sock(), s.sock(1));  // mask 1 beats the earlier mask 3
    int len = 0;
    delete[] first->receive(len);
    // Mask 1 has no bit in common with 2, so the port with mask 3 is the one left to serve.
    std::unique_ptr<VnConnection> second(s.service(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sock(), s.sock(0));
    delete[] second->receive(len);
}

TEST(Server, BindFailuresAreRetriedThenReported) {
    // Holds its port for the whole test, so each bind attempt on it fails.
    LoopbackListener taken;
    VnServer::bindRetryPause(10);
    VnServer::bindRetries(2);
    VnServer s;
    EXPECT_FALSE(s.openport(kLoopback, taken.port(), VnServer::kTcp));
    EXPECT_EQ(s.error().integervalue(), 1050);
    EXPECT_EQ(s.sock(0), -1);
    // The retry settings are static and would carry over to later tests, so both are put back to
    // -1.
    VnServer::bindRetries(-1);
    VnServer::bindRetryPause(-1);

    double virt = 0, res = 0;
    VnServer::process_mem_usage(virt, res);
    EXPECT_GT(virt, 0);
    EXPECT_GT(res, 0);
}

}  // namespace
