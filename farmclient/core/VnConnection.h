#pragma once

#include <cstdint>

#include "core/VnAddress.h"
#include "core/VnBase.h"
#include "core/VnError.h"
#include "core/VnMacAddress.h"
#include "core/VnMacAddressList.h"
#include "core/VnString.h"

class VnInflateWindow;

// One message body at a time between this library and a farm peer.
//
//   tcp      one frame: version byte 2, compressed length, uncompressed
//            length (both big-endian signed 32-bit, > 0), then the body as
//            one zlib stream
//   udp      one datagram: version byte 2, body length (big-endian), body
//   raw_tcp  the bytes as given; the receiver takes what arrives until the
//            line goes quiet
//
// Everything is synchronous on the calling thread. Every failure sets
// error() and returns -1/0 (send) or null (receive); nothing throws, and a
// peer that sends garbage, stops half-way or never answers costs at most one
// wait per step and the whole conversation at most its time-out. A
// connection belongs to one thread; the process-wide
// settings below are safe to use from any thread.
class VnConnection : public VnBase {
public:
    enum Kind { kTcp = 1, kUdp = 2, kRawTcp = 4, kSslTcp = 5, kSslRawTcp = 7 };
    enum Mode { kRead = 1, kWrite = 2 };

    // Frame limits. A datagram body is at most 65529 bytes; an announced
    // uncompressed TCP body at most maxlength() (256 MiB unless changed).
    enum { kVersion = 2, kMaxDatagram = 65529, kDefaultMaxLength = 256 * 1024 * 1024 };

    VnConnection();
    // Wraps an accepted or opened descriptor; closes it at the end unless the
    // kind is udp.
    VnConnection(int socket, int kind, int timeout);
    // Connects at once for the TCP kinds; a udp connection opens its socket
    // on first use (an empty host broadcasts).
    VnConnection(const VnString& host, int port, int kind, int timeout);
    VnConnection(const VnConnection&) = delete;
    VnConnection& operator=(const VnConnection&) = delete;
    ~VnConnection() override;

    int type() const override { return kind_; }
    // "tcp", "udp", "raw_tcp", "ssl_tcp", "ssl_raw_tcp" or "unknown".
    VnString stringtype() const;
    // The name of a connection kind ("tcp", "udp", "raw_tcp" ...), "unknown"
    // for any other number.
    static VnString kindName(int kind);

    // Once per process: protocol numbers, and SIGPIPE ignored so that a
    // write to a closed peer fails instead of ending the process.
    static void init();

    // Sends the body; the result is the number of body bytes written (for
    // tcp the compressed size), -1 or 0 on failure. A body that is not
    // written completely is a failure.
    int send(const char* bytes, int len);
    // Receives one body; the buffer is the caller's (delete[]) and len its
    // length. Null on failure (len then 0, or -1 for an over-long datagram).
    char* receive(int& len);
    // The same, into memory the calling thread keeps for received bodies
    // (VnCompress::uncompactKept): valid until the thread's next
    // receiveKept() and never released by the caller. For a body that is
    // decoded at once and then dropped, as a conversation's reply is.
    //
    // With a window, a body of VnInflateWindow::streamsFrom() or more (tcp) is
    // not inflated here: the window is opened on it and data() returned,
    // to be decoded from the window (VnPack::unpack(VnInflateWindow&)) and
    // judged by finishStreamed() afterwards.
    const char* receiveKept(int& len, VnInflateWindow* window = nullptr);
    // Judges a body received into a window once it has been decoded:
    // false with the error of a damaged frame (as receive() gives it) when
    // the stream is corrupt or not of the announced length.
    bool finishStreamed(VnInflateWindow& window);

    // Waits until fd is readable (kRead) or writable (any other mode) for at
    // most ms milliseconds. False when ready; true on time-out or failure
    // (code 42 reading, 43 writing).
    bool checkpoint(int fd, int ms, int mode);
    // The same wait on the connection's own socket: -1 means the time-out,
    // -2 no limit. Time-out: 42/43; failure: 44/45 with ERROR.
    bool _socket_ready(int mode, int ms);

    bool _connect();
    bool _disconnect();
    bool release() { return _disconnect(); }

    bool active() const { return active_; }
    int handle() const { return socket_; }
    int sock() const { return socket_; }
    long long handled() const { return handled_; }
    int timeout() const { return timeout_; }
    // Sets the time-out and starts the conversation's clock again: over TCP
    // a conversation (connect, send, receive) ends within the time-out (at
    // least one step wait), whatever the peer does, also a peer that drips
    // one byte at a time.
    void timeout(int ms);
    const VnError& error() const { return error_; }
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& a) { address_ = a; }
    int port() const { return port_; }
    void port(int p) { port_ = p; }
    const VnString& host() const { return host_; }
    void host(const VnString& h);
    int version() const { return version_; }
    void version(int v) { version_ = v; }
    int assignment() const { return assignment_; }

    // Largest announced uncompressed body this connection accepts; 0 (the
    // default) follows the process-wide setting.
    void maxlength(int bytes) { maxlength_ = bytes > 0 ? bytes : 0; }
    int maxlength() const;
    static void defaultMaxlength(int bytes);  // <= 0 restores 256 MiB
    static int defaultMaxlength();

    // The shortest wait of one TCP step (the time-out divided by 5 or by 2,
    // never less than this); 1000 ms unless changed. Tests shorten it.
    static void minimumWait(int ms);  // < 0 restores 1000
    static int minimumWait();
    // The wait of one step for a time-out and divisor.
    static int stepWait(int timeout, int divisor);

    // Where a udp connection with an empty host sends: 255.255.255.255
    // unless changed (tests point it at 127.0.0.1).
    static void broadcastAddress(const VnAddress& a);
    static VnAddress broadcastAddress();

    // The local machine, from the kernel's interface list.
    static VnAddress primaryaddress();
    static VnMacAddress primarymacaddress();
    static bool getAllMacAddresses(VnMacAddressList& list);

    // Name look-up of a host that is no dotted quad: the first IPv4 address,
    // blank when there is none. Replaceable so that tests never ask a name
    // server; null restores the system look-up.
    using Resolver = VnAddress (*)(const VnString& host);
    static void resolver(Resolver r);

    // Sets a socket option as setsockopt(2) does (0, or -1 with errno).
    // Replaceable so that tests can make a refusal happen; null restores
    // the system call.
    using OptionSetter = int (*)(int fd, int level, int name, const void* value, unsigned length);
    static void optionSetter(OptionSetter s);

    static int udpProtocol();
    static int tcpProtocol();

private:
    int sendTcp(const char* bytes, int len);
    int sendUdp(const char* bytes, int len);
    int sendRawTcp(const char* bytes, int len);
    int sendOpenSSLTcp(const char*, int) { return 0; }
    int sendOpenSSLRawTcp(const char*, int) { return 0; }
    char* receiveTcp(int& len, bool kept = false, VnInflateWindow* window = nullptr);
    char* receiveUdp(int& len);
    char* receiveRawTcp(int& len);
    char* receiveOpenSSLTcp(int& len) {
        len = 0;
        return nullptr;
    }
    char* receiveOpenSSLRawTcp(int& len) {
        len = 0;
        return nullptr;
    }

    // Reads exactly n bytes, waiting ms before each read that finds nothing
    // (and before the first one when waitFirst). 0 when complete, else 1
    // end of stream, 2 read error (errno kept), 3 wait failed.
    int readFully(char* buf, int n, int ms, int& got, bool waitFirst = false);
    // ms cut to what is left of the conversation's time (TCP kinds); a
    // negative ms (no limit) becomes what is left.
    int within(int ms) const;
    // checkpoint() on our socket within the conversation's time; true (with
    // the time-out code) once that time is up.
    bool stepReady(int ms, int mode);
    void startClock();
    void fail(int code);
    void fail(int code, int err);
    void logConnect(const char* tail);
    bool openUdp();

    int assignment_ = 0;
    bool active_ = false;
    int kind_ = kTcp;
    VnString host_;
    int port_ = 0;
    int timeout_ = 30000;
    VnAddress address_;
    int version_ = 0;
    VnError error_;
    int socket_ = -1;
    bool owns_ = false;
    long long handled_ = 0;
    // A frame went out and no frame has been read since: the next read
    // waits for the peer's answer first.
    bool sentLast_ = false;
    int maxlength_ = 0;
    // When the conversation must be over (steady clock, milliseconds).
    long long deadline_ = 0;
};

// Called after every completed transfer; does nothing.
void finished();
