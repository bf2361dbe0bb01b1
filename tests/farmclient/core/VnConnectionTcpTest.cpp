/*
 * Runs VnConnection over loopback TCP, with the test acting as the other end through a
 * LoopbackListener. A connection is built first, the listener then accepts it, and the test writes
 * chosen bytes for receive() or reads back what send() produced. Failures are judged by the return
 * value, the numeric code in error() and sometimes its text. The wait floor, default size limit,
 * resolver and option setter are static and so shared by the whole process, which is why the
 * fixture resets them after each test. Several tests also bound the elapsed time, because a wait
 * that ends too late counts as a failure too.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "BuildPaths.h"
#include "LoopbackPeer.h"
#include "ScratchDir.h"
#include "core/VnCompress.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"

namespace {

using Clock = std::chrono::steady_clock;

// Cuts to whole milliseconds, so 299.9 ms counts as 299. Lower bounds on a wait have to allow for
// that.
long long msSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// The length must be a reference: in taken(c->receive(len), len) the arguments may be evaluated in
// either order, and a copy could hold the value from before the receive. A null buffer and an
// empty message both come back as an empty string, so tests that must tell them apart call
// receive() directly.
std::string taken(char* buf, const int& len) {  // len read after the call
    std::unique_ptr<char[]> owned(buf);
    return buf ? std::string(buf, static_cast<size_t>(len)) : std::string();
}

// The fixed seed gives the same bytes on each run. Noise hardly compresses, so a frame made from
// it stays about as large as the input and can fill socket buffers that repetitive text would not.
std::string noise(size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(rng());
    }
    return s;
}

// Small socket buffers, so that a peer that never reads stops a sender soon.
void shrinkBuffers(int sender, int receiver) {
    const int small = 4096;
    ::setsockopt(sender, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

// Short waits so that every failing case ends in well under a second.
class TcpTest : public ::testing::Test {
protected:
    // A wait step is a fifth of the time-out unless this floor is longer. With the default of 200
    // ms in connect(), a fifth is 40 ms, so the floor of 50 ms decides.
    void SetUp() override { VnConnection::minimumWait(50); }
    // The settings are static and outlive the test, and TearDown runs even after a failed
    // assertion. Left in place, they would reach tests that check defaults, such as the one
    // expecting a floor of 1000.
    void TearDown() override {
        VnConnection::minimumWait(-1);
        VnConnection::defaultMaxlength(0);
        VnConnection::resolver(nullptr);
        VnConnection::optionSetter(nullptr);
    }

    // The constructor connects before accept() is called; that works on one thread because the
    // kernel completes the handshake for a listening socket by itself. The checks are EXPECT and
    // not ASSERT because ASSERT can't be used in a function that returns a value.
    std::unique_ptr<VnConnection> connect(int timeout = 200) {
        auto c = std::make_unique<VnConnection>(VnString("127.0.0.1"), listener.port(),
                                                VnConnection::kTcp, timeout);
        EXPECT_TRUE(c->active());
        EXPECT_GE(listener.accept(), 0);
        return c;
    }

    LoopbackListener listener;
};

TEST(ConnectionSettings, KindsAndStepWaits) {
    // Kinds 3 and 6 have no name of their own: they read as "unknown", yet type() still returns
    // the number that was given.
    struct {
        int kind;
        const char* text;
    } kinds[] = {{1, "tcp"},     {2, "udp"},     {3, "unknown"},    {4, "raw_tcp"},
                 {5, "ssl_tcp"}, {6, "unknown"}, {7, "ssl_raw_tcp"}};
    for (const auto& k : kinds) {
        // This constructor takes an existing descriptor; -1 means there is none, so the kinds can
        // be checked without opening a socket.
        VnConnection c(-1, k.kind, 100);
        EXPECT_EQ(c.stringtype().str(), k.text) << k.kind;
        EXPECT_EQ(c.type(), k.kind);
    }
    EXPECT_EQ(VnConnection::minimumWait(), 1000);

    VnConnection a;
    VnConnection b;
    // Each new connection takes the next number, so this holds only while no other connection is
    // made between a and b.
    EXPECT_EQ(b.assignment(), a.assignment() + 1);
    EXPECT_EQ(a.type(), 1);
    EXPECT_EQ(a.timeout(), 30000);
    EXPECT_FALSE(a.active());
    EXPECT_EQ(a.sock(), -1);
    EXPECT_EQ(VnConnection::udpProtocol(), 17);
    EXPECT_EQ(VnConnection::tcpProtocol(), 6);

    EXPECT_EQ(VnConnection::defaultMaxlength(), 256 * 1024 * 1024);
    a.maxlength(1000);
    EXPECT_EQ(a.maxlength(), 1000);
    // Zero removes the connection's own limit, and the process-wide one applies again. It is
    // looked up when asked for and not copied at construction: a was made before the default
    // became 5000 and still reports 5000.
    a.maxlength(0);
    VnConnection::defaultMaxlength(5000);
    EXPECT_EQ(a.maxlength(), 5000);
    VnConnection::defaultMaxlength(0);
    EXPECT_EQ(a.maxlength(), 256 * 1024 * 1024);
}

TEST(ConnectionSettings, SslKindsAndInactiveConnections) {
    VnConnection ssl(-1, VnConnection::kSslTcp, 100);
    // The SSL kind can be constructed and named, but send() returns 0 with code -1 here, unlike
    // the -1 that an inactive plain connection returns below.
    EXPECT_EQ(ssl.send("x", 1), 0);
    EXPECT_EQ(ssl.error().integervalue(), -1);
    int len = 5;
    EXPECT_EQ(ssl.receive(len), nullptr);

    for (int kind : {1, 4}) {
        VnConnection idle(VnString(""), 1, kind, 100);
        // Construction has already failed with 32. The send that follows replaces it with 3, so a
        // caller who wants the reason for the failed connect must read error() before using the
        // connection.
        EXPECT_EQ(idle.error().integervalue(), 32);
        EXPECT_EQ(idle.send("x", 1), -1);
        EXPECT_EQ(idle.error().integervalue(), 3);
        EXPECT_EQ(idle.receive(len), nullptr);
        EXPECT_EQ(idle.error().value().str(), "couldn't use nonactive connection");
    }
}

TEST_F(TcpTest, FrameLayoutIsByteExact) {
    auto c = connect();
    const std::string msg = "hello farm, hello farm, hello farm";
    const int sent = c->send(msg.data(), static_cast<int>(msg.size()));
    const std::string z = zlibStream(msg);
    // The result of send() is the compressed body size: neither the length of the message nor that
    // of the whole frame, which is nine bytes longer.
    EXPECT_EQ(sent, static_cast<int>(z.size()));
    EXPECT_EQ(c->handled(), sent);
    // The nine bytes are one version byte, the compressed length and the uncompressed length, with
    // four bytes for each length.
    const std::string got = listener.read(9 + z.size());
    EXPECT_EQ(got, frame(static_cast<int>(z.size()), static_cast<int>(msg.size()), z));
}

TEST_F(TcpTest, RoundTripBetweenTwoConnections) {
    // Compressing megabytes of noise takes a while: waits of a second.
    auto c = connect(5000);
    VnConnection server(listener.peer(), VnConnection::kTcp, 5000);
    const std::string big = noise(3 * 1024 * 1024);
    // Sending needs its own thread: three megabytes of noise don't fit into the socket buffers, so
    // a send on this thread would wait for a reader that has not started yet.
    std::thread sender([&] { EXPECT_GT(c->send(big.data(), static_cast<int>(big.size())), 0); });
    int len = 0;
    const std::string got = taken(server.receive(len), len);
    sender.join();
    EXPECT_EQ(len, static_cast<int>(big.size()));
    EXPECT_TRUE(got == big);
    // A receiver counts the inflated bytes in handled(), while a sender counts the compressed
    // ones, as the frame layout test shows. The two ends of one transfer therefore report
    // different numbers.
    EXPECT_EQ(server.handled(), static_cast<long long>(big.size()));
    // The server owns the accepted socket: it is closed with it.
    server.release();
    EXPECT_FALSE(server.active());
    static_cast<void>(listener.read(1 << 30, 50));
}

TEST_F(TcpTest, FramesOfEveryEncoderInflateToTheSameBytes) {
    // The text and the 256 byte values, zero included, must stay exactly what python_frame.bin was
    // made from. A change here needs a new data file.
    std::string payload;
    for (int i = 0; i < 2000; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "frame %05d of the farm; ", i);
        payload += line;
    }
    for (int b = 0; b < 256; ++b) {
        payload += static_cast<char>(b);
    }
    std::ifstream in(vntest::builtPath(VN_TEST_DATA_DIR "/python_frame.bin"), std::ios::binary);
    const std::string python((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // A file that can't be opened reads as an empty string, which would otherwise show up later as
    // a confusing receive error.
    ASSERT_FALSE(python.empty());

    // Only the inflated bytes have to agree. The compressed bytes may differ between encoders, so
    // the frames are not compared with each other.
    const std::string frames[] = {frameOf(payload, 0), frameOf(payload, 1), frameOf(payload, 6),
                                  frameOf(payload, 9), python};
    for (const std::string& f : frames) {
        auto c = connect();
        listener.write(f);
        int len = 0;
        const std::string got = taken(c->receive(len), len);
        EXPECT_EQ(len, static_cast<int>(payload.size()));
        EXPECT_TRUE(got == payload) << c->error().integervalue();
        listener.closePeer();
    }
}

// A null text means that only the code is checked. The close flag separates a stream that ends
// from one that falls silent: the same four body bytes give 41 when the peer closes and 42 when it
// stays open.
struct BadFrame {
    const char* name;
    std::string bytes;
    bool close;  // the peer ends the stream after the bytes
    int code;
    const char* text;
};

TEST_F(TcpTest, MalformedFramesFailWithTheirCode) {
    const std::string z = zlibStream("abcdefabcdefabcdef");
    // Inflates to 100 bytes but is announced below as 50 and as 150. Both fail with 21, so the
    // announced size has to match exactly and is more than an upper bound.
    const std::string longer = zlibStream(std::string(100, 'x'));
    // Lengths are judged before the body is read: zero or negative ones give 20 although no body
    // follows. An announced 2147483647 is refused against the default limit of 268435456, which is
    // 256 MiB. The version byte is read as signed, so 0xFF is reported as -1. The 18 in some
    // frames is the length of the text behind z.
    const BadFrame cases[] = {
        {"empty stream", "", true, 16, "blank message"},
        {"version 1", frame(5, 5, "xxxxx", 1), true, 18,
         "tcp comm version doesn't match - version: 1"},
        {"version 0xFF", frame(5, 5, "xxxxx", '\xff'), true, 18,
         "tcp comm version doesn't match - version: -1"},
        {"short length", std::string("\x02\x00\x00", 3), true, 19,
         "couldn't read tcp comm length: end of stream"},
        {"short second length", std::string("\x02\x00\x00\x00\x05\x00", 6), true, 19, nullptr},
        {"zero compressed", frame(0, 5, ""), true, 20, "no data in comm"},
        {"negative compressed", frame(INT32_MIN + 5, 5, ""), true, 20, nullptr},
        {"zero uncompressed", frame(5, 0, ""), true, 20, nullptr},
        {"negative uncompressed", frame(5, -1, ""), true, 20, nullptr},
        {"huge uncompressed", frame(5, INT32_MAX, ""), true, 19,
         "couldn't read tcp comm length: announced length 2147483647 exceeds the limit of "
         "268435456"},
        {"compressed far above the data", frame(1000000, 10, ""), true, 19, nullptr},
        {"body cut short", frame(static_cast<int>(z.size()), 18, z.substr(0, 4)), true, 41,
         nullptr},
        {"garbage body", frame(8, 20, "garbage!"), true, 21, "unable to uncompress data"},
        {"inflates to more", frame(static_cast<int>(longer.size()), 50, longer), true, 21, nullptr},
        {"inflates to fewer", frame(static_cast<int>(longer.size()), 150, longer), true, 21,
         nullptr},
        {"peer stops mid-body", frame(static_cast<int>(z.size()), 18, z.substr(0, 4)), false, 42,
         "select read timeout"},
        {"peer stops mid-header", std::string("\x02\x00", 2), false, 42, nullptr},
        {"peer never answers", "", false, 42, nullptr},
    };
    for (const BadFrame& bad : cases) {
        auto c = connect();
        listener.write(bad.bytes);
        // Bytes written before an orderly close still arrive ahead of the end of the stream, so
        // the receiver sees the whole prepared input first.
        if (bad.close) {
            listener.closePeer();
        }
        const auto t0 = Clock::now();
        // Starts at a value other than zero, so that the later check proves receive() itself
        // cleared it on failure.
        int len = 7;
        char* got = c->receive(len);
        EXPECT_EQ(got, nullptr) << bad.name;
        delete[] got;
        EXPECT_EQ(len, 0) << bad.name;
        EXPECT_EQ(c->error().integervalue(), bad.code) << bad.name;
        if (bad.text) {
            EXPECT_EQ(c->error().value().str(), bad.text) << bad.name;
        }
        EXPECT_LT(msSince(t0), 1000) << bad.name;
        // Cases that closed the peer above come through here a second time, so closePeer() has to
        // accept a peer that is already closed.
        listener.closePeer();
    }
}

TEST_F(TcpTest, UncompressedLimitIsPerConnectionOrProcessWide) {
    const std::string data(5000, 'q');
    // Round 0 sets the connection's own limit, round 1 the process-wide one, and round 2 clears
    // the latter and allows exactly 5000. That last round succeeds, so the limit is inclusive. The
    // 5000 equal bytes compress to far less than 4999, which shows that the uncompressed size is
    // what counts.
    for (int round = 0; round < 3; ++round) {
        auto c = connect();
        if (round == 0) {
            c->maxlength(4999);
        } else if (round == 1) {
            VnConnection::defaultMaxlength(4999);
        } else {
            VnConnection::defaultMaxlength(0);
            c->maxlength(5000);
        }
        listener.write(frameOf(data));
        int len = 0;
        const std::string got = taken(c->receive(len), len);
        if (round < 2) {
            EXPECT_EQ(c->error().integervalue(), 19);
            EXPECT_TRUE(got.empty());
        } else {
            EXPECT_TRUE(got == data);
        }
        listener.closePeer();
    }
}

TEST_F(TcpTest, ResetPeerIsAReadErrorAndAWriteError) {
    {
        auto c = connect();
        listener.resetPeer();
        int len = 0;
        EXPECT_EQ(c->receive(len), nullptr);
        // A reset gives 17, distinct from the 16 of a stream that ends in order before any data.
        EXPECT_EQ(c->error().integervalue(), 17);
        // The message template holds $ERROR, to be replaced by the system's own text. That text
        // varies by platform, so the test only checks that the placeholder is gone.
        EXPECT_NE(c->error().value().str(), "tcp receive fail: $ERROR");
    }
    {
        auto c = connect();
        listener.resetPeer();
        // Gives the reset time to arrive. Without the pause the kernel could accept three bytes
        // into its buffer and the send would look successful.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(c->send("abc", 3), -1);
        EXPECT_EQ(c->error().integervalue(), 6);
    }
}

TEST_F(TcpTest, SendFailuresAreCoded) {
    auto c = connect();
    // An empty body would give a frame that every receiver refuses.
    EXPECT_EQ(c->send("", 0), -1);
    EXPECT_EQ(c->error().integervalue(), 4);
    EXPECT_EQ(c->error().value().str(), "unable to compress input data");

    // A peer that never reads: the send gives up after its wait, with the
    // frame not complete, instead of reporting a part as success.
    shrinkBuffers(c->sock(), listener.peer());
    // Four megabytes that don't compress are far more than the shrunken buffers can hold, so the
    // send is sure to block.
    const std::string big = noise(4 * 1024 * 1024);
    const auto t0 = Clock::now();
    EXPECT_EQ(c->send(big.data(), static_cast<int>(big.size())), -1);
    EXPECT_EQ(c->error().integervalue(), 43);
    EXPECT_EQ(c->error().value().str(), "select write timeout");
    // The bound is wide because the measured time includes compressing the four megabytes, not
    // only the wait for the socket.
    EXPECT_LT(msSince(t0), 10000);
}

TEST_F(TcpTest, RawBytesGoAsGivenAndArriveUntilQuiet) {
    // Built by hand because connect() makes framed connections only. The accept still has to
    // follow the constructor.
    VnConnection raw(VnString("127.0.0.1"), listener.port(), VnConnection::kRawTcp, 200);
    ASSERT_TRUE(raw.active());
    ASSERT_GE(listener.accept(), 0);
    const std::string text = "GET / HTTP/1.0\r\n\r\n";
    // Raw sends have no header and no compression, so the result is the plain byte count and the
    // peer reads the text unchanged.
    EXPECT_EQ(raw.send(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    EXPECT_EQ(listener.read(text.size()), text);

    const std::string reply = noise(100000);
    listener.write(reply);
    int len = 0;
    std::string got = taken(raw.receive(len), len);
    // Everything that was waiting arrives; the rest (if the sender was slow)
    // would follow in a later receive.
    while (got.size() < reply.size()) {
        const std::string more = taken(raw.receive(len), len);
        if (more.empty()) {
            break;
        }
        got += more;
    }
    EXPECT_TRUE(got == reply);

    // Nothing arrives: an empty message after the time-out, not a failure.
    const auto t0 = Clock::now();
    char* none = raw.receive(len);
    // In raw mode silence is a valid empty message: a buffer that is not null with length 0. A
    // framed receive answers the same silence with null and code 42. The pointer is taken directly
    // because taken() would hide the difference.
    EXPECT_NE(none, nullptr);
    EXPECT_EQ(len, 0);
    delete[] none;
    EXPECT_LT(msSince(t0), 1000);

    // A flood past the limit is refused.
    raw.maxlength(1000);
    listener.write(std::string(5000, 'f'));
    // Lets the flood queue up, so that the receive finds more than the 1000 bytes it may take.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(raw.receive(len), nullptr);
    EXPECT_EQ(raw.error().integervalue(), 19);

    // A peer that never reads stops a raw send with its code.
    shrinkBuffers(raw.sock(), listener.peer());
    const std::string big = noise(4 * 1024 * 1024);
    EXPECT_EQ(raw.send(big.data(), static_cast<int>(big.size())), -1);
    // A stalled raw send has its own code: 9, where a framed send that stalls gives 43.
    EXPECT_EQ(raw.error().integervalue(), 9);
    EXPECT_EQ(raw.error().value().str(), "raw tcp send socket timed out");
}

// Serves as the resolver and finds no address for any name, so the unknown host case doesn't
// depend on a name service.
VnAddress noName(const VnString&) {
    return VnAddress();
}

TEST_F(TcpTest, ConnectFailures) {
    ScratchDir dir;
    vn_debug_filename(dir.vfile("debug.log"), VnDebug::kPlain);
    int freePort;
    {
        // The listener lives only for this block. Its port is free again afterwards, so a connect
        // to it is refused.
        LoopbackListener gone;
        freePort = gone.port();
    }
    VnConnection refused(VnString("127.0.0.1"), freePort, VnConnection::kTcp, 200);
    EXPECT_FALSE(refused.active());
    EXPECT_EQ(refused.error().integervalue(), 35);
    EXPECT_EQ(refused.error().value().str(), "unable to connect to host");
    // The address stays readable after a failed connect, so a caller can still report which host
    // was tried.
    EXPECT_EQ(refused.address().stringvalue(), VnString("127.0.0.1"));
    vn_debug_filename(VnString(""), VnDebug::kPlain);
    const std::string log = dir.get("debug.log");
    const std::string tail =
        "connect() host[127.0.0.1] port[" + std::to_string(freePort) + "] timed out\n";
    // Guards the subtraction below: sizes are unsigned, and a log shorter than the expected tail
    // would wrap round to a huge offset.
    ASSERT_GE(log.size(), tail.size());
    // Only the end of the log is compared, as other text may come before the record.
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);

    VnConnection::resolver(&noName);
    VnConnection unknown(VnString("no-such-farm-host"), listener.port(), VnConnection::kTcp, 200);
    EXPECT_EQ(unknown.error().integervalue(), 32);
    EXPECT_EQ(unknown.error().value().str(), "host name unspecified");
}

// The option the test refuses, and the descriptors it was asked for.
std::atomic<int> gRefusedOption{-1};
// -1 means the refused option has not been requested yet.
std::atomic<int> gOptionDescriptor{-1};

// Fails one chosen option and passes the others to the kernel, so a connect gets as far as the
// option under test. The descriptor is noted because a failed connection no longer reveals it: its
// sock() is -1.
int refusingSetter(int fd, int level, int name, const void* value, unsigned length) {
    if (name == gRefusedOption) {
        gOptionDescriptor = fd;
        errno = EDOM;
        return -1;
    }
    return ::setsockopt(fd, level, name, value, length);
}

// A connection's socket carries its time-out for sending and receiving; a
// socket that refuses either fails the connect with its own code, and the
// descriptor is closed.
TEST_F(TcpTest, TheSocketCarriesTheTimeOutOrTheConnectFailsWithItsCode) {
    // Made before the refusing setter is installed, so its options really reach the kernel. The
    // 1500 ms must be split into 1 second and 500000 microseconds.
    auto c = connect(1500);
    for (const int option : {SO_SNDTIMEO, SO_RCVTIMEO}) {
        struct timeval limit {};
        socklen_t length = sizeof limit;
        ASSERT_EQ(::getsockopt(c->sock(), SOL_SOCKET, option, &limit, &length), 0);
        EXPECT_EQ(limit.tv_sec, 1);
        EXPECT_EQ(limit.tv_usec, 500000);
    }

    struct Case {
        int option;
        int code;
        const char* text;
    };
    const Case cases[] = {{SO_SNDTIMEO, 33, "unable to set send socket timeout"},
                          {SO_RCVTIMEO, 34, "unable to set receive socket timeout"}};
    VnConnection::optionSetter(&refusingSetter);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        gRefusedOption = k.option;
        // Cleared in each round, so that a value of 0 or more proves the setter was asked for this
        // very option and is not left over from the round before.
        gOptionDescriptor = -1;
        VnConnection refused(VnString("127.0.0.1"), listener.port(), VnConnection::kTcp, 200);
        EXPECT_FALSE(refused.active());
        EXPECT_EQ(refused.error().integervalue(), k.code);
        EXPECT_EQ(refused.error().value().str(), k.text);
        EXPECT_EQ(refused.sock(), -1);
        ASSERT_GE(gOptionDescriptor.load(), 0);
        // F_GETFD fails on a closed descriptor. The check has to come before anything else opens a
        // file, since the kernel would hand out the same number again.
        EXPECT_EQ(::fcntl(gOptionDescriptor, F_GETFD), -1) << "the descriptor was left open";
    }
    VnConnection::optionSetter(nullptr);
    // TearDown resets the setter but not this variable, so the test clears it itself.
    gRefusedOption = -1;
}

// Runs f while no further descriptor can be opened.
template <typename F>
void withoutDescriptors(F f) {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup() returns the lowest free number, and the limit is one above the highest number allowed.
    // If it returns 9, a limit of 9 permits 0 to 8, which are all in use, and the next open fails.
    // Descriptor 0 must be open for this to work.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    struct rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The old limit comes back only after f returns, so f must not leave by an exception; later
    // tests would then run without descriptors.
    f();
    ::setrlimit(RLIMIT_NOFILE, &old);
}

TEST_F(TcpTest, SocketsThatCannotOpen) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime needs free descriptors of its own (its memory
    // checks go through a pipe); without them it reports false faults.
    GTEST_SKIP() << "needs free file descriptors under the sanitizers";
#endif
    withoutDescriptors([&] {
        // TCP opens its socket in the constructor, so the error is there at once. UDP opens it on
        // first use, so send() and receive() each report the failure, with 10 in place of 38.
        VnConnection tcp(VnString("127.0.0.1"), listener.port(), VnConnection::kTcp, 200);
        EXPECT_EQ(tcp.error().integervalue(), 38);
        VnConnection udp(VnString("127.0.0.1"), listener.port(), VnConnection::kUdp, 200);
        EXPECT_EQ(udp.send("x", 1), 0);
        EXPECT_EQ(udp.error().integervalue(), 10);
        int len = 0;
        EXPECT_EQ(udp.receive(len), nullptr);
        EXPECT_EQ(udp.error().integervalue(), 10);
    });
}

// A peer that accepts and then says nothing: the read gives up after one
// step of the time-out (a fifth of it, or the floor when that is longer),
// not after the whole time-out and not at once.
TEST_F(TcpTest, ASilentPeerEndsTheReadAfterOneStepOfTheTimeout) {
    struct Case {
        int timeout;
        int floor;
        long long atLeast;
        long long below;
    };
    // A fifth of 2000 is 400, above the floor of 50, so the first read waits 400 ms. A fifth of
    // 100 is 20, below the floor of 300, so the second waits 300 ms, longer than its whole
    // time-out.
    const Case cases[] = {{2000, 50, 400, 2000}, {100, 300, 300, 2000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timeout);
        VnConnection::minimumWait(k.floor);
        // The connection's time runs from when it is made.
        const auto t0 = Clock::now();
        auto c = connect(k.timeout);
        int len = 0;
        EXPECT_EQ(taken(c->receive(len), len), "");
        const long long waited = msSince(t0);
        EXPECT_EQ(c->error().integervalue(), 42);
        // The wait is counted in whole milliseconds on both sides: one less
        // is the same step cut at another millisecond.
        EXPECT_GE(waited, k.atLeast - 1);
        EXPECT_LT(waited, k.below);
    }
}

TEST_F(TcpTest, WaitsOnTheConnectionsOwnSocket) {
    auto c = connect();
    // The result reads opposite to the name: false means the socket is ready, true means the wait
    // failed and error() holds the reason.
    EXPECT_FALSE(c->_socket_ready(VnConnection::kWrite, -1));
    const auto t0 = Clock::now();
    EXPECT_TRUE(c->_socket_ready(VnConnection::kRead, 100));
    EXPECT_GE(msSince(t0), 100);
    EXPECT_EQ(c->error().integervalue(), 42);
    listener.write("x");
    EXPECT_FALSE(c->_socket_ready(VnConnection::kRead, -2));

    // Without a socket the wait itself fails, with 44 for reading and 45 for writing. These differ
    // from 42 and 43, which mean that time ran out.
    VnConnection none(-1, VnConnection::kTcp, 100);
    EXPECT_TRUE(none._socket_ready(VnConnection::kRead, 10));
    EXPECT_EQ(none.error().integervalue(), 44);
    EXPECT_TRUE(none._socket_ready(VnConnection::kWrite, 10));
    EXPECT_EQ(none.error().integervalue(), 45);
    EXPECT_NE(none.error().value().str(), "select write error: $ERROR");
    EXPECT_TRUE(none.checkpoint(-1, 10, VnConnection::kWrite));
    EXPECT_EQ(none.error().integervalue(), 43);
}

}  // namespace
