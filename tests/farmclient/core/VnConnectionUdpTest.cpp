/*
 * Covers the UDP side of VnConnection, the lookup of the machine's own addresses, and VnCompress
 * on its own. A UDP connection has no socket until its first send, so the receive tests send
 * something first; the peer learns the sender's port from that datagram and directs its reply
 * there. Datagrams carry one length and a plain body, without the compression used by framed TCP.
 * The broadcast address and the resolver are process-wide, and the fixture puts them back after
 * each UDP test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "LoopbackPeer.h"
#include "ScratchDir.h"
#include "core/VnCompress.h"
#include "core/VnConnection.h"

namespace {

// A UDP socket on 127.0.0.1 and a free port.
class UdpPeer {
public:
    // The port is left at zero, so the kernel picks a free one and getsockname() reads it back.
    // Fixed numbers could collide with other programs.
    UdpPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin);
        socklen_t len = sizeof sin;
        ::getsockname(fd_, reinterpret_cast<struct sockaddr*>(&sin), &len);
        port_ = ntohs(sin.sin_port);
    }
    // A copy would hold the same descriptor and close it a second time.
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    ~UdpPeer() { ::close(fd_); }
    int port() const { return port_; }

    // Waits up to a second. On time-out the result is empty and fromPort keeps its old value, so
    // callers start it at 0.
    std::string receive(int& fromPort) const {
        struct pollfd p {};
        p.fd = fd_;
        p.events = POLLIN;
        if (::poll(&p, 1, 1000) != 1) {
            return std::string();
        }
        // Larger than any UDP datagram can be, so recvfrom() never cuts one short.
        char buf[70000];
        struct sockaddr_in from {};
        socklen_t flen = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<struct sockaddr*>(&from), &flen);
        fromPort = ntohs(from.sin_port);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    void sendTo(int port, const std::string& bytes) const {
        struct sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<struct sockaddr*>(&to),
                 sizeof to);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The length is passed apart from the body so that a test can announce a wrong one. datagram(4,
// "ping") makes nine bytes: the version, four bytes of length and the text.
std::string datagram(std::int32_t len, const std::string& body, char version = 2) {
    return std::string(1, version) + vntest::be32(len) + body;
}

class UdpTest : public ::testing::Test {
protected:
    void TearDown() override {
        VnConnection::broadcastAddress(VnAddress(static_cast<int>(0xFFFFFFFFu)));
        VnConnection::resolver(nullptr);
    }
};

TEST_F(UdpTest, DatagramLayoutAndReply) {
    UdpPeer peer;
    VnConnection c(VnString("127.0.0.1"), peer.port(), VnConnection::kUdp, 200);
    // Construction alone opens nothing; the first send makes the connection active.
    EXPECT_FALSE(c.active());
    // The result counts the body only, without the five header bytes.
    EXPECT_EQ(c.send("ping", 4), 4);
    EXPECT_TRUE(c.active());
    EXPECT_EQ(c.handled(), 4);
    int from = 0;
    EXPECT_EQ(peer.receive(from), datagram(4, "ping"));

    // The reply comes back to the socket the request left from.
    peer.sendTo(from, datagram(4, "pong"));
    int len = 0;
    std::unique_ptr<char[]> got(c.receive(len));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got.get(), static_cast<size_t>(len)), "pong");
    EXPECT_EQ(c.port(), peer.port());
    EXPECT_EQ(c.address().stringvalue(), VnString("127.0.0.1"));
}

TEST_F(UdpTest, EmptyHostBroadcastsToTheConfiguredAddress) {
    EXPECT_EQ(VnConnection::broadcastAddress().stringvalue(), VnString("255.255.255.255"));
    VnConnection::broadcastAddress(VnAddress(VnString("127.0.0.1")));
    UdpPeer peer;
    VnConnection c(VnString(""), peer.port(), VnConnection::kUdp, 200);
    EXPECT_EQ(c.send("who", 3), 3);
    EXPECT_EQ(c.address().stringvalue(), VnString("127.0.0.1"));
    int from = 0;
    EXPECT_EQ(peer.receive(from), datagram(3, "who"));
    // The stored destination is used again.
    VnConnection::broadcastAddress(VnAddress(VnString("127.0.0.2")));
    EXPECT_EQ(c.send("who", 3), 3);
    EXPECT_EQ(peer.receive(from), datagram(3, "who"));
}

// The len field is the value receive() must leave in its argument. It is 0 in all rows but the
// over-long one, which leaves -1.
struct BadDatagram {
    const char* name;
    std::string bytes;
    int code;
    int len;
    const char* text;
};

TEST_F(UdpTest, MalformedDatagramsFailWithTheirCode) {
    // A header alone counts as blank even though it announces one byte. Zero and negative lengths
    // give the same 30, while a body shorter than announced, three bytes for ten, gives 29.
    const BadDatagram cases[] = {
        {"five bytes", datagram(1, ""), 30, 0, "blank message"},
        {"version 1", datagram(1, "x", 1), 31, 0, "udp comm version doesn't match - version: 1"},
        {"version 0xFF", datagram(1, "x", '\xff'), 31, 0,
         "udp comm version doesn't match - version: -1"},
        {"over long", datagram(65530, "x"), 29, -1, "general error"},
        {"zero length", datagram(0, "x"), 30, 0, nullptr},
        {"negative length", datagram(-5, "x"), 30, 0, nullptr},
        {"shorter than announced", datagram(10, "abc"), 29, 0, nullptr},
    };
    UdpPeer peer;
    for (const BadDatagram& bad : cases) {
        VnConnection c(VnString("127.0.0.1"), peer.port(), VnConnection::kUdp, 200);
        // Needed before receiving: it opens the socket and shows the peer which port to answer.
        ASSERT_EQ(c.send("x", 1), 1);
        int from = 0;
        peer.receive(from);
        peer.sendTo(from, bad.bytes);
        int len = 7;
        EXPECT_EQ(c.receive(len), nullptr) << bad.name;
        EXPECT_EQ(len, bad.len) << bad.name;
        EXPECT_EQ(c.error().integervalue(), bad.code) << bad.name;
        if (bad.text) {
            EXPECT_EQ(c.error().value().str(), bad.text) << bad.name;
        }
    }

    VnConnection c(VnString("127.0.0.1"), peer.port(), VnConnection::kUdp, 200);
    ASSERT_EQ(c.send("x", 1), 1);
    int from = 0;
    peer.receive(from);
    // The smallest valid datagram: six bytes, one more than the bare header that is refused above.
    peer.sendTo(from, datagram(1, "z"));
    int len = 0;
    std::unique_ptr<char[]> one(c.receive(len));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(one[0], 'z');

    // Nothing comes: a read time-out.
    EXPECT_EQ(c.receive(len), nullptr);
    EXPECT_EQ(c.error().integervalue(), 42);
}

VnAddress udpNoName(const VnString&) {
    return VnAddress();
}

TEST_F(UdpTest, SendFailures) {
    VnConnection::resolver(&udpNoName);
    VnConnection unknown(VnString("no-such-farm-host"), 50001, VnConnection::kUdp, 200);
    // A failed UDP send returns 0, where a TCP send returns -1, so callers can't test for a
    // negative result alone.
    EXPECT_EQ(unknown.send("x", 1), 0);
    EXPECT_EQ(unknown.error().integervalue(), 12);
    EXPECT_EQ(unknown.error().value().str(), "unable to resolve host name");
    EXPECT_FALSE(unknown.active());
    // The name is resolved before a socket is opened, so a failed lookup leaves no descriptor
    // behind.
    EXPECT_EQ(unknown.sock(), -1);

    // Port 0 is no destination.
    VnConnection nowhere(VnString("127.0.0.1"), 0, VnConnection::kUdp, 200);
    EXPECT_EQ(nowhere.send("x", 1), 0);
    EXPECT_EQ(nowhere.error().integervalue(), 13);
    EXPECT_NE(nowhere.error().value().str(), "udp send fail: $ERROR");

    UdpPeer peer;
    VnConnection tooBig(VnString("127.0.0.1"), peer.port(), VnConnection::kUdp, 200);
    // An IPv4 datagram holds at most 65507 bytes of data: 65535 less 20 for the IP header and 8
    // for the UDP header. The kernel refuses 70000, which gives the same code as the impossible
    // port.
    const std::string big(70000, 'b');
    EXPECT_EQ(tooBig.send(big.data(), static_cast<int>(big.size())), 0);
    EXPECT_EQ(tooBig.error().integervalue(), 13);
}

TEST(LocalMachine, AddressesComeFromTheKernelsInterfaceList) {
    // Independent view of the IPv4 addresses: the primary one is one of them
    // (whatever this machine's interfaces are; loopback always counts).
    std::set<std::string> addrs;
    struct ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    for (struct ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            ::inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in*>(i->ifa_addr)->sin_addr,
                        text, sizeof text);
            addrs.insert(text);
        }
    }
    ::freeifaddrs(list);
    const VnAddress primary = VnConnection::primaryaddress();
    ASSERT_FALSE(primary.blank());
    EXPECT_EQ(addrs.count(primary.stringvalue().str()), 1u);

    VnMacAddressList macs;
    // A marker entry. The call must replace the list's contents and not add to them, and the loop
    // below checks that the marker is gone.
    macs.push(new VnMacAddress(VnString("01:02:03:04:05:06")));
    ASSERT_TRUE(VnConnection::getAllMacAddresses(macs));
    bool found = false;
    const VnMacAddress mine = VnConnection::primarymacaddress();
    for (int i = 0; i < macs.length(); ++i) {
        EXPECT_TRUE(VnMacAddress::isaddress(macs.get(i)->value()));
        EXPECT_NE(macs.get(i)->value().str(), "01:02:03:04:05:06");
        found = found || macs.get(i)->value().str() == mine.value().str();
    }
    // No Ethernet interface (a bare container) leaves both empty.
    EXPECT_EQ(found, macs.length() > 0);
}

TEST(Compress, RoundTripAndDamagedStreams) {
    const std::string data = std::string(1000, 'a') + "tail";
    int clen = 0;
    std::unique_ptr<char[]> z(
        VnCompress::compact(clen, data.data(), static_cast<int>(data.size())));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(std::string(z.get(), static_cast<size_t>(clen)), zlibStream(data));

    // The length works both ways: it goes in as the expected size and comes back as the size
    // produced.
    int len = static_cast<int>(data.size());
    std::unique_ptr<char[]> back(VnCompress::uncompact(len, z.get(), clen));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back.get(), data.size()), data);
    EXPECT_EQ(len, static_cast<int>(data.size()));

    // One byte too few, one too many, zero and negative are all refused: uncompact() needs the
    // exact size and doesn't treat it as a buffer limit.
    for (int announced :
         {static_cast<int>(data.size()) - 1, static_cast<int>(data.size()) + 1, 0, -4}) {
        int n = announced;
        EXPECT_EQ(VnCompress::uncompact(n, z.get(), clen), nullptr) << announced;
        // On failure the argument keeps the announced value and is not set to zero, unlike the
        // length compact() clears below.
        EXPECT_EQ(n, announced);
    }
    int n = static_cast<int>(data.size());
    // A zlib stream ends with a four-byte checksum. Dropping three bytes damages only that, and
    // the stream is still refused although its data is complete.
    EXPECT_EQ(VnCompress::uncompact(n, z.get(), clen - 3), nullptr);
    EXPECT_EQ(VnCompress::uncompact(n, "not zlib", 8), nullptr);

    EXPECT_EQ(VnCompress::compact(clen, nullptr, 5), nullptr);
    // clen still held the size from the earlier success, so this shows that a refused input clears
    // it.
    EXPECT_EQ(clen, 0);
    EXPECT_EQ(VnCompress::compact(clen, "x", -1), nullptr);
}

}  // namespace
