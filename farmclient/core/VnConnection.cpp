/*
 * Moves one message body at a time over an IPv4 socket, with send() and receive() choosing the
 * transport by connection kind. Framed TCP compresses the body behind a nine-byte header, raw TCP
 * passes the bytes through, and UDP puts five bytes in front of the body. The TCP transfers cut
 * their poll waits to one deadline, set by startClock() and applied by within() and stepReady(),
 * so the clock must be started before connecting. UDP ignores that deadline and waits per call.
 * Failures are recorded in error_ through fail(), while settings shared by all connections are
 * atomics at the top. A body handed out through an inflate window is not yet judged, so
 * finishStreamed() has to follow the decoding.
 */
#include "core/VnConnection.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "core/VnCompress.h"
#include "core/VnDebug.h"
#include "core/VnDiagnostics.h"
#include "core/VnInflateWindow.h"

namespace {

// Constructors take the incremented value, so the first connection of the process is number 1.
std::atomic<int> gAssignments{0};
// These are the standard protocol numbers and stay in force if the look-up in init() finds
// nothing.
std::atomic<int> gUdpProtocol{17};
std::atomic<int> gTcpProtocol{6};
std::once_flag gInitOnce;
// Read afresh by maxlength() for each connection without a limit of its own, so a change also
// reaches connections that already exist.
std::atomic<int> gMaxLength{VnConnection::kDefaultMaxLength};
std::atomic<int> gMinimumWait{1000};
// Kept in host byte order, as addresses are throughout this code; socketAddress() does the swap to
// network order.
std::atomic<std::uint32_t> gBroadcast{0xFFFFFFFFu};

VnString sysText(int err) {
    char buf[256];
    // GNU strerror_r may return a static text instead of filling buf.
    const char* s = ::strerror_r(err, buf, sizeof buf);
    return VnString(s ? s : "unknown error");
}

// Uses the re-entrant look-up with a local buffer. A missing name, an unreadable protocol database
// or an entry too big for the buffer all end in the fallback.
int protocolNumber(const char* name, int fallback) {
    struct protoent entry {};
    struct protoent* found = nullptr;
    char buf[1024];
    if (::getprotobyname_r(name, &entry, buf, sizeof buf, &found) == 0 && found) {
        return found->p_proto;
    }
    return fallback;
}

// 0 ready, 1 timed out, 2 failed (errno kept). ms < 0 waits without limit.
// poll has no descriptor-set size limit, and the wait lasts the full number
// of milliseconds even when signals interrupt it. When ready, events (if
// given) is what poll reported.
int waitFor(int fd, int ms, int mode, short* events = nullptr) {
    if (fd < 0) {
        errno = EBADF;
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    // With a negative ms this deadline is never consulted: left stays -1 below, which poll takes
    // as no limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    struct pollfd p {};
    p.fd = fd;
    p.events = mode == VnConnection::kRead ? POLLIN : POLLOUT;
    for (;;) {
        int left = -1;
        if (ms >= 0) {
            const auto now = Clock::now();
            // Rounded up, because a remainder of 0.4 ms cut down to 0 would end the wait early.
            // Once the deadline has passed, 0 still lets poll test the descriptor one last time.
            left = now >= deadline
                       ? 0
                       : static_cast<int>(
                             std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        }
        p.revents = 0;
        const int r = ::poll(&p, 1, left);
        if (r > 0) {
            // poll reports a bad descriptor through revents with a positive result and leaves
            // errno alone, so errno is set here for callers that turn it into text.
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return 2;
            }
            // Hang-up and error count as ready: the read or write that follows
            // reports them.
            if (events) {
                *events = p.revents;
            }
            return 0;
        }
        if (r == 0) {
            return 1;
        }
        // After a signal the loop works out the remaining time from the fixed deadline, so a
        // stream of signals cannot stretch the wait either.
        if (errno != EINTR) {
            return 2;
        }
    }
}

// Shifting gives the same bytes on any host byte order: 300 becomes 00 00 01 2C.
void putBig(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Bytes are read as unsigned, since a plain char of 0x80 or more could be sign-extended and spoil
// the higher bits. The bit pattern is then taken as signed: FF FF FF FF yields -1, which callers
// reject with their test for values of zero or less.
std::int32_t getBig(const char* c) {
    const auto* p = reinterpret_cast<const unsigned char*>(c);
    const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    std::int32_t s;
    std::memcpy(&s, &u, sizeof s);
    return s;
}

// The first IPv4 address of a name look-up; blank when there is none.
VnAddress resolveFirst(const VnString& host) {
    VnAddress out;
    struct addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    if (::getaddrinfo(host.value(), nullptr, &hints, &res) != 0 || !res) {
        return out;
    }
    for (const struct addrinfo* ai = res; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr &&
            ai->ai_addrlen >= static_cast<socklen_t>(sizeof(struct sockaddr_in))) {
            const auto* sin = reinterpret_cast<const struct sockaddr_in*>(ai->ai_addr);
            // The resolver's result is in network order, and VnAddress values are used in host
            // order here.
            out = VnAddress(static_cast<int>(ntohl(sin->sin_addr.s_addr)));
            break;
        }
    }
    ::freeaddrinfo(res);
    // A look-up that succeeds but holds no usable IPv4 entry also ends here, with the address
    // still blank.
    return out;
}

std::atomic<VnConnection::Resolver> gResolver{nullptr};
std::atomic<VnConnection::OptionSetter> gOptionSetter{nullptr};

int setOption(int fd, int level, int name, const void* value, socklen_t length) {
    // The atomic is read once into a local, so the test and the call use the same pointer even if
    // another thread replaces the setter in between.
    const VnConnection::OptionSetter s = gOptionSetter;
    return s ? s(fd, level, name, value, length) : ::setsockopt(fd, level, name, value, length);
}

VnAddress resolve(const VnString& host) {
    // A host already written as an address never reaches the resolver, so it costs no name
    // look-up.
    if (VnAddress::isaddress(host)) {
        return VnAddress(host);
    }
    const VnConnection::Resolver r = gResolver;
    return r ? r(host) : resolveFirst(host);
}

struct sockaddr_in socketAddress(std::uint32_t addr, int port) {
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(addr);
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    return sin;
}

void closeFd(int fd) {
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close a descriptor another thread just opened.
    ::close(fd);
}

}  // namespace

void finished() {}

// ---------------------------------------------------------------- set-up

void VnConnection::init() {
    // Threads that arrive while the first one is still inside wait for it, so whoever returns from
    // init() sees the final protocol numbers. The signal setting applies to the whole process, not
    // just to these sockets.
    std::call_once(gInitOnce, [] {
        gUdpProtocol = protocolNumber("udp", 17);
        gTcpProtocol = protocolNumber("tcp", 6);
        ::signal(SIGPIPE, SIG_IGN);
    });
}

int VnConnection::udpProtocol() {
    // Makes the number valid even when no connection has been constructed yet.
    init();
    return gUdpProtocol;
}

int VnConnection::tcpProtocol() {
    init();
    return gTcpProtocol;
}

// Leaves a TCP connection without a socket: sending and receiving fail with code 3 until a host is
// set and _connect() succeeds.
VnConnection::VnConnection() {
    init();
    assignment_ = ++gAssignments;
    startClock();
}

namespace {

// The steady clock keeps deadlines unaffected when the system time is changed.
long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void VnConnection::timeout(int ms) {
    timeout_ = ms;
    startClock();
}

void VnConnection::startClock() {
    // The conversation gets at least one full step. With the default minimum of 1000 ms, a
    // time-out of 30000 ends after 30000 ms, but one of 500 has a step of 1000 and so ends after
    // 1000 ms.
    const int floor = stepWait(timeout_, 5);
    deadline_ = steadyMs() + (timeout_ > floor ? timeout_ : floor);
}

// Returns true on failure, like checkpoint(), and error_ is then already set, so callers just
// leave.
bool VnConnection::stepReady(int ms, int mode) {
    if (kind_ != kUdp && steadyMs() >= deadline_) {
        // The conversation's time is up, however willing the peer is.
        VnDiagnostics::format(VnDiagnostics::kError, "checkpoint(): select() timed out: %s\n",
                              sysText(ETIMEDOUT).value());
        fail(mode == kRead ? 42 : 43);
        return true;
    }
    return checkpoint(socket_, within(ms), mode);
}

// With 2500 ms left, a step of 6000 becomes 2500, a step of 1000 stays 1000 and -1 becomes 2500.
// Past the deadline the result is 0, which turns the wait into a single test of the socket.
int VnConnection::within(int ms) const {
    if (kind_ == kUdp) {
        return ms;
    }
    const long long left = deadline_ - steadyMs();
    // Clamped before the cast, because the remaining time is a 64-bit count and poll takes an int.
    const int rest = left <= 0 ? 0 : left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
    return ms < 0 || rest < ms ? rest : ms;
}

// The descriptor counts as connected at once, and no check is made here that it is. A bad one
// shows up in the first wait or transfer.
VnConnection::VnConnection(int socket, int kind, int timeout)
    : active_(true), kind_(kind), timeout_(timeout), socket_(socket) {
    init();
    startClock();
    assignment_ = ++gAssignments;
    // Ownership decides whether _disconnect() closes the descriptor. A wrapped UDP socket, or one
    // of an unlisted kind, stays open for whoever supplied it.
    owns_ = kind == kTcp || kind == kRawTcp || kind == kSslTcp || kind == kSslRawTcp;
}

VnConnection::VnConnection(const VnString& host, int port, int kind, int timeout)
    : kind_(kind), host_(host), port_(port), timeout_(timeout) {
    init();
    assignment_ = ++gAssignments;
    // Must come before _connect(), which takes its wait from deadline_. Time spent connecting is
    // taken from what remains for the send and receive that follow.
    startClock();
    if (kind == kTcp || kind == kRawTcp || kind == kSslTcp || kind == kSslRawTcp) {
        // The result is dropped because a constructor cannot return it; callers learn of a failed
        // connect from active() and error().
        _connect();
    }
}

VnConnection::~VnConnection() {
    _disconnect();
}

VnString VnConnection::stringtype() const {
    return kindName(kind_);
}

VnString VnConnection::kindName(int kind) {
    switch (kind) {
        case kTcp:
            return VnString("tcp");
        case kUdp:
            return VnString("udp");
        case kRawTcp:
            return VnString("raw_tcp");
        case kSslTcp:
            return VnString("ssl_tcp");
        case kSslRawTcp:
            return VnString("ssl_raw_tcp");
        default:
            return VnString("unknown");
    }
}

void VnConnection::host(const VnString& h) {
    host_ = h;
    // The cached address belongs to the old name. Without this, sendUdp() would find it filled and
    // keep sending to the previous host.
    address_.wipe();
}

int VnConnection::maxlength() const {
    return maxlength_ > 0 ? maxlength_ : gMaxLength.load();
}

void VnConnection::defaultMaxlength(int bytes) {
    gMaxLength = bytes > 0 ? bytes : static_cast<int>(kDefaultMaxLength);
}

int VnConnection::defaultMaxlength() {
    return gMaxLength;
}

void VnConnection::minimumWait(int ms) {
    gMinimumWait = ms >= 0 ? ms : 1000;
}

int VnConnection::minimumWait() {
    return gMinimumWait;
}

// A time-out of 30000 divided by 5 gives 6000, while 3000 divided by 5 gives 600 and is raised to
// the default minimum of 1000. A divisor of zero or less leaves the time-out undivided.
int VnConnection::stepWait(int timeout, int divisor) {
    const int floor = gMinimumWait;
    const int part = divisor > 0 ? timeout / divisor : timeout;
    return part > floor ? part : floor;
}

void VnConnection::broadcastAddress(const VnAddress& a) {
    gBroadcast = a.value();
}

VnAddress VnConnection::broadcastAddress() {
    return VnAddress(static_cast<int>(gBroadcast.load()));
}

void VnConnection::resolver(Resolver r) {
    gResolver = r;
}

void VnConnection::optionSetter(OptionSetter s) {
    gOptionSetter = s;
}

void VnConnection::fail(int code) {
    error_.value(code);
}

// The error number comes in by value, so a caller may pass errno directly: it is read before
// anything in here can change it.
void VnConnection::fail(int code, int err) {
    error_.value(code);
    error_.set("ERROR", sysText(err));
}

// ---------------------------------------------------------------- waits

bool VnConnection::checkpoint(int fd, int ms, int mode) {
    const int r = waitFor(fd, ms, mode);
    if (r == 0) {
        return false;
    }
    // A poll that times out sets no errno, so the reason is supplied here. The value is saved
    // before logging, which may overwrite errno.
    const int err = r == 1 ? ETIMEDOUT : errno;
    VnDiagnostics::format(VnDiagnostics::kError, "checkpoint(): select() timed out: %s\n",
                          sysText(err).value());
    fail(mode == kRead ? 42 : 43);
    return true;
}

// Waits for the time given without cutting it to the conversation's deadline, and unlike
// checkpoint() it reports a time-out and a failed poll under different codes.
bool VnConnection::_socket_ready(int mode, int ms) {
    // The two special values must be translated in one if/else chain: -2 turns into the -1 that
    // waitFor() understands, and a separate second test would mistake it for the connection's
    // time-out.
    if (ms == -1) {
        ms = timeout_;
    } else if (ms == -2) {
        ms = -1;
    }
    const int r = waitFor(socket_, ms, mode);
    if (r == 0) {
        return false;
    }
    if (r == 1) {
        VnDiagnostics::write(VnDiagnostics::kError,
                             "ERROR: _socket_ready(): select() timeout expired\n");
        fail(mode == kRead ? 42 : 43);
    } else {
        const int err = errno;
        VnDiagnostics::write(VnDiagnostics::kError,
                             "ERROR: _socket_ready(): select() returned error\n");
        fail(mode == kRead ? 44 : 45, err);
    }
    return true;
}

// ---------------------------------------------------------------- connect

void VnConnection::logConnect(const char* tail) {
    VnDebug& d = *vn_debug_obj();
    // The lock is held over the whole chain so that parts of lines from other threads do not get
    // mixed in.
    d.lock();
    d.mark() << "connect() host[" << host_ << "] port[" << port_ << "] " << tail << "\n";
    d.unlock();
}

// May be called again to reconnect; an owned open socket is closed first. The clock is not
// restarted here, so a later reconnect has just the rest of the old conversation's time unless
// timeout(ms) is called before it.
bool VnConnection::_connect() {
    if (active_ && owns_ && socket_ >= 0) {
        closeFd(socket_);
        socket_ = -1;
    }
    // Stays false until the connect has been confirmed, so every early return leaves the object
    // inactive.
    active_ = false;
    owns_ = true;
    if (host_.length() == 0) {
        fail(32);
        return false;
    }
    // Non-blocking from the start: every read and write below waits with
    // poll of its own, so the socket never needs switching back and forth.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, tcpProtocol());
    if (socket_ < 0) {
        fail(38);
        return false;
    }
    // Each failure after this point must call drop(). _disconnect() closes active connections
    // alone, so a socket left behind here would leak.
    auto drop = [this] {
        closeFd(socket_);
        socket_ = -1;
    };
    const VnAddress where = resolve(host_);
    if (where.blank()) {
        fail(32);
        drop();
        return false;
    }
    address_ = where;

    // Every wait below is a poll of its own with the conversation's time;
    // the socket still carries the time-out, for whoever takes it over.
    struct timeval limit {};
    // A time-out of 2500 becomes 2 seconds and 500000 microseconds. Zero or a negative value gives
    // an all-zero limit, which these socket options take as no time-out.
    limit.tv_sec = timeout_ > 0 ? timeout_ / 1000 : 0;
    limit.tv_usec = timeout_ > 0 ? (timeout_ % 1000) * 1000 : 0;
    if (setOption(socket_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        fail(33);
        drop();
        return false;
    }
    if (setOption(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
        fail(34);
        drop();
        return false;
    }
    const struct sockaddr_in sin = socketAddress(where.value(), port_);
    int rc = ::connect(socket_, reinterpret_cast<const struct sockaddr*>(&sin), sizeof sin);
    // On a non-blocking socket EINPROGRESS is the usual answer. After EINTR the connect also
    // carries on in the background, so both are waited for below instead of calling connect()
    // again.
    const int started = rc == 0 ? 0 : errno;
    if (started != 0 && started != EINPROGRESS && started != EINTR) {
        fail(35);
        logConnect("timed out");
        drop();
        return false;
    }
    short events = 0;
    // Connecting is not divided into steps and may use up all that is left of the conversation's
    // time.
    const int r = waitFor(socket_, within(timeout_), kWrite, &events);
    if (r != 0) {
        fail(35);
        logConnect(r == 1 ? "timed out" : sysText(errno).value());
        drop();
        return false;
    }
    // Writable without an error or a hang-up is connected: a pending
    // error would have shown as POLLERR. Anything else asks the socket.
    int pending = 0;
    socklen_t plen = sizeof pending;
    if (events != POLLOUT &&
        (::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &pending, &plen) != 0 || pending != 0)) {
        fail(35);
        logConnect("timed out");
        drop();
        return false;
    }
    active_ = true;
    return true;
}

// Can be called repeatedly: once socket_ is -1 or active_ is false there is nothing to close. A
// descriptor that is not owned stays open and remains visible through handle().
bool VnConnection::_disconnect() {
    if (active_ && owns_ && socket_ >= 0) {
        closeFd(socket_);
        socket_ = -1;
    }
    active_ = false;
    return true;
}

// ---------------------------------------------------------------- dispatch

int VnConnection::send(const char* bytes, int len) {
    switch (kind_) {
        case kTcp:
            return sendTcp(bytes, len);
        case kUdp:
            return sendUdp(bytes, len);
        case kRawTcp:
            return sendRawTcp(bytes, len);
        case kSslTcp:
            return sendOpenSSLTcp(bytes, len);
        case kSslRawTcp:
            return sendOpenSSLRawTcp(bytes, len);
        default:
            return 0;
    }
}

char* VnConnection::receive(int& len) {
    len = 0;
    switch (kind_) {
        case kTcp:
            return receiveTcp(len);
        case kUdp:
            return receiveUdp(len);
        case kRawTcp:
            return receiveRawTcp(len);
        case kSslTcp:
            return receiveOpenSSLTcp(len);
        case kSslRawTcp:
            return receiveOpenSSLRawTcp(len);
        default:
            return nullptr;
    }
}

const char* VnConnection::receiveKept(int& len, VnInflateWindow* window) {
    len = 0;
    // Framed TCP can read straight into the thread's kept memory. The other kinds receive into a
    // heap buffer first and are copied below, and for them the window is not used.
    if (kind_ == kTcp) {
        return receiveTcp(len, true, window);
    }
    // Takes ownership so the temporary buffer is freed on every path. When len is -1 the pointer
    // is null, so the copy below never sees a negative size.
    std::unique_ptr<char[]> own(receive(len));
    if (!own) {
        return nullptr;
    }
    char* kept = VnCompress::keptInput(len);
    if (!kept) {
        fail(14);
        len = 0;
        return nullptr;
    }
    std::memcpy(kept, own.get(), static_cast<size_t>(len));
    return kept;
}

// ---------------------------------------------------------------- tcp

int VnConnection::sendTcp(const char* bytes, int len) {
    if (!active_) {
        fail(3);
        return -1;
    }
    int clen = 0;
    // An empty body is refused here, because the receiving side rejects a frame whose lengths are
    // not above zero. The compressed buffer is released after the loop, which is why the loop
    // leaves by break and never by return.
    char* body = len > 0 ? VnCompress::compact(clen, bytes, len) : nullptr;
    if (!body) {
        fail(4);
        return -1;
    }
    unsigned char header[9];
    // A body of 1000 bytes that compresses to 300 gets the header 02, 00 00 01 2C, 00 00 03 E8:
    // version, compressed length, original length.
    header[0] = kVersion;
    putBig(header + 1, static_cast<std::uint32_t>(clen));
    putBig(header + 5, static_cast<std::uint32_t>(len));

    // Header and body go out through one gathered write: the same bytes as
    // three header writes and the body, without Nagle holding back the
    // small pieces.
    const long long total = 9LL + clen;
    // Counts bytes of header and body together, so one number says where to resume after a partial
    // write.
    long long done = 0;
    const int ms = stepWait(timeout_, 5);
    int result = -1;
    bool blocked = false;
    for (;;) {
        if (done == total) {
            result = clen;
            break;
        }
        // Written first and waited for only when the socket is full: a
        // fresh connection takes a small frame at once.
        if (blocked && stepReady(ms, kWrite)) {
            break;
        }
        blocked = false;
        struct iovec iov[2];
        int n = 0;
        // With 4 bytes gone, the first piece is the last 5 header bytes and the whole body
        // follows. With 109 gone, the header is finished and writing resumes 100 bytes into the
        // body.
        if (done < 9) {
            iov[n].iov_base = header + done;
            iov[n].iov_len = static_cast<size_t>(9 - done);
            ++n;
            iov[n].iov_base = body;
            iov[n].iov_len = static_cast<size_t>(clen);
            ++n;
        } else {
            iov[n].iov_base = body + (done - 9);
            iov[n].iov_len = static_cast<size_t>(total - done);
            ++n;
        }
        struct msghdr msg {};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(n);
        // MSG_DONTWAIT is needed because a wrapped descriptor may be in blocking mode, and a
        // blocking write would escape the step wait.
        const ssize_t w = ::sendmsg(socket_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += w;
            continue;
        }
        if (w < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A signal says nothing about room in the socket, so the write is simply repeated; a
            // full socket goes through stepReady() first.
            blocked = errno != EINTR;
            continue;
        }
        const int err = w < 0 ? errno : EPIPE;
        VnDiagnostics::format(VnDiagnostics::kError, "VnConnection::sendTcp(): write(): %s\n",
                              sysText(err).value());
        // The code names the field that did not get out; a body cut short is
        // a failure like a header cut short.
        fail(done < 1 ? 6 : done < 5 ? 7 : done < 9 ? 8 : 6, err);
        break;
    }
    delete[] body;
    if (result >= 0) {
        // Sending adds the compressed size without the header, whereas receiveTcp() adds the
        // uncompressed size, so handled() mixes the two.
        handled_ += result;
        sentLast_ = true;
        finished();
    }
    return result;
}

int VnConnection::readFully(char* buf, int n, int ms, int& got, bool waitFirst) {
    got = 0;
    // What has arrived is read at once; the wait comes only when nothing is
    // there (and the conversation's time is checked before every read). The
    // first bytes of a reply to what was just sent are waited for first:
    // they are hardly ever there yet.
    if (waitFirst && kind_ != kUdp && steadyMs() >= deadline_) {
        fail(42);
        return 3;
    }
    // True means the last attempt found nothing, so the next pass must wait. Starting it as true
    // makes the first pass wait instead of spending a read that would come back empty.
    bool empty = waitFirst;
    while (got < n) {
        if (empty) {
            if (stepReady(ms, kRead)) {
                return 3;
            }
        } else if (kind_ != kUdp && steadyMs() >= deadline_) {
            // The conversation's time is up, however willing the peer is.
            fail(42);
            return 3;
        }
        const ssize_t r = ::recv(socket_, buf + got, static_cast<size_t>(n - got), MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<int>(r);
            // More may already be queued after a successful read, so the next pass reads again
            // without polling.
            empty = false;
            continue;
        }
        if (r == 0) {
            return 1;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            empty = errno != EINTR;
            continue;
        }
        // errno still holds the reason from recv() and must be picked up by the caller before any
        // other call.
        return 2;
    }
    return 0;
}

bool VnConnection::finishStreamed(VnInflateWindow& window) {
    // Read before finish(), so the count does not depend on what that call leaves in the window.
    const int ulen = window.length();
    if (!window.finish()) {
        fail(21);
        return false;
    }
    // receiveTcp() returns early for a windowed body without counting it, so the bytes are added
    // here once the stream has proved good.
    handled_ += ulen;
    finished();
    return true;
}

char* VnConnection::receiveTcp(int& len, bool kept, VnInflateWindow* window) {
    len = 0;
    if (!active_) {
        fail(3);
        return nullptr;
    }
    const int ms = stepWait(timeout_, 5);
    char head[9];
    int got = 0;
    // The whole header in one read (it arrives as one piece); a short or
    // broken one is judged part by part as it was read: the version byte,
    // then each length.
    int r = readFully(head, 9, ms, got, sentLast_);
    // Cleared whatever the outcome, so the wait-first rule applies to a single read after a send.
    sentLast_ = false;
    // Saved at once, because the part-by-part judgement below may run other calls before it needs
    // the reason.
    const int readErrno = errno;
    // When r is 3, neither branch applies: readFully() has already recorded the time-out or wait
    // failure, and its code must not be replaced.
    if (got < 1) {
        if (r == 1) {
            fail(16);
        } else if (r == 2) {
            fail(17, readErrno);
        }
        return nullptr;
    }
    if (head[0] != kVersion) {
        fail(18);
        // The byte is reported as a signed number, so FF appears as -1.
        error_.set("VERSION", VnString(static_cast<int>(static_cast<signed char>(head[0]))));
        return nullptr;
    }
    std::int32_t lengths[2];
    for (int i = 0; i < 2; ++i) {
        // The first length needs 5 bytes in hand and the second needs 9. With 7 bytes received,
        // the first is still checked, and the second ends in code 19.
        if (got < 1 + 4 * (i + 1)) {
            if (r == 1) {
                fail(19);
                error_.set("ERROR", "end of stream");
            } else if (r == 2) {
                fail(19, readErrno);
            }
            return nullptr;
        }
        lengths[i] = getBig(head + 1 + 4 * i);
        // Also catches an announced value of 2 to the 31st or more, which getBig() returns as
        // negative.
        if (lengths[i] <= 0) {
            fail(20);
            return nullptr;
        }
    }
    const int clen = lengths[0];
    const int ulen = lengths[1];
    // Bounds before any allocation: a peer must not make us reserve memory
    // by announcing it. No zlib stream is larger than twice its data plus
    // its few bytes of framing.
    const int limit = maxlength();
    // This check has to pass first, since the next one bounds the compressed length by the
    // uncompressed one.
    if (ulen > limit) {
        fail(19);
        error_.set("ERROR", VnString("announced length ") + VnString(ulen) +
                                " exceeds the limit of " + VnString(limit));
        return nullptr;
    }
    // For 10 announced bytes, 84 compressed bytes are accepted and 85 refused. The sum is done in
    // 64 bits because doubling a large ulen would overflow an int.
    if (static_cast<long long>(clen) > 2LL * ulen + 64) {
        fail(19);
        error_.set("ERROR", VnString("compressed length ") + VnString(clen) + " is too large for " +
                                VnString(ulen) + " bytes");
        return nullptr;
    }
    // A kept reply is read into memory the thread keeps as well: the
    // compressed body of a big reply is megabytes too.
    std::unique_ptr<char[]> own;
    char* body = nullptr;
    if (kept) {
        // This memory stays with the thread, so own is left empty and nothing is deleted on
        // return.
        body = VnCompress::keptInput(clen);
    } else {
        own.reset(new (std::nothrow) char[static_cast<size_t>(clen)]);
        body = own.get();
    }
    if (!body) {
        fail(14);
        return nullptr;
    }
    // Does not wait first: the body normally follows its header closely, and a read that finds
    // nothing will wait anyway.
    r = readFully(body, clen, ms, got);
    if (r != 0) {
        if (r == 1) {
            fail(41);
            error_.set("ERROR", VnString("end of stream after ") + VnString(got) + " of " +
                                    VnString(clen) + " bytes");
        } else if (r == 2) {
            fail(41, errno);
        }
        return nullptr;
    }
    if (kept && window != nullptr && ulen >= VnInflateWindow::streamsFrom() &&
        window->open(body, clen, ulen)) {
        // Inflated as it is decoded; the body stays until finishStreamed().
        len = ulen;
        return const_cast<char*>(window->data());
    }
    int out = ulen;
    char* data = kept ? const_cast<char*>(VnCompress::uncompactKept(out, body, clen))
                      : VnCompress::uncompact(out, body, clen);
    // Frees the compressed copy as soon as it has been inflated, before the result is judged.
    own.reset();
    if (kept) {
        VnCompress::giveBackLargeInput();  // inflated: the body is read
    }
    if (!data) {
        fail(21);
        return nullptr;
    }
    len = ulen;
    handled_ += ulen;
    finished();
    return data;
}

// ---------------------------------------------------------------- raw tcp

int VnConnection::sendRawTcp(const char* bytes, int len) {
    if (!active_) {
        fail(3);
        return -1;
    }
    // A length of zero is allowed even with a null pointer: the loop is skipped and the result is
    // 0.
    if (len < 0 || (len > 0 && !bytes)) {
        fail(9);
        return -1;
    }
    // Raw sends get half the time-out per step, 15000 ms of the default 30000, where framed
    // transfers get a fifth.
    const int ms = stepWait(timeout_, 2);
    int done = 0;
    while (done < len) {
        if (waitFor(socket_, within(ms), kWrite) != 0) {
            fail(9);
            return -1;
        }
        const ssize_t w = ::send(socket_, bytes + done, static_cast<size_t>(len - done),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += static_cast<int>(w);
            continue;
        }
        if (w < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The next pass waits for room again, so a full socket does not turn this into a busy
            // loop.
            continue;
        }
        // Bytes cut short are a failure, not a smaller success.
        fail(9, w < 0 ? errno : EPIPE);
        // The bytes that did leave are still counted, although the caller just sees -1.
        handled_ += done;
        return -1;
    }
    handled_ += done;
    finished();
    return done;
}

char* VnConnection::receiveRawTcp(int& len) {
    len = 0;
    if (!active_) {
        fail(3);
        return nullptr;
    }
    const int limit = maxlength();
    int cap = 256;
    int got = 0;
    char* buf = new (std::nothrow) char[cap];
    if (!buf) {
        fail(14);
        return nullptr;
    }
    // The first wait may last the whole time-out, as the peer may not have begun to answer.
    int ms = timeout_;
    for (;;) {
        const int w = waitFor(socket_, within(ms), kRead);
        // A time-out is how a raw message normally ends, so it sets no error. If nothing arrived
        // at all, the caller gets a non-null buffer with len 0, which still has to be deleted.
        if (w != 0) {
            if (w == 2) {
                const int err = errno;
                VnDiagnostics::format(VnDiagnostics::kError,
                                      "VnConnection::receiveRawTcp(): select(): %s\n",
                                      sysText(err).value());
            }
            break;
        }
        if (got == cap) {
            if (cap >= limit) {
                // Flooding past the limit ends the message as a failure.
                fail(19);
                error_.set("ERROR", VnString("more than ") + VnString(limit) + " bytes");
                delete[] buf;
                return nullptr;
            }
            // Doubles the buffer but stops at the limit. With a limit of 1000 it grows from 256 to
            // 512 and then to 1000, since 512 is more than half. Comparing with half the limit
            // also keeps cap * 2 from overflowing.
            const int next = cap > limit / 2 ? limit : cap * 2;
            char* grown = new (std::nothrow) char[next];
            if (!grown) {
                fail(14);
                delete[] buf;
                return nullptr;
            }
            std::memcpy(grown, buf, static_cast<size_t>(got));
            delete[] buf;
            buf = grown;
            cap = next;
        }
        const ssize_t r = ::recv(socket_, buf + got, static_cast<size_t>(cap - got), MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<int>(r);
            // Once data has come, later waits are mere tests, and the message ends when nothing
            // more is queued. Bytes that arrive after a pause are left for the next call.
            ms = 0;
            continue;
        }
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        break;
    }
    len = got;
    handled_ += got;
    finished();
    return buf;
}

// ---------------------------------------------------------------- udp

bool VnConnection::openUdp() {
    // Unlike the TCP socket this one is blocking, so receiveUdp() has to pass MSG_DONTWAIT itself.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, udpProtocol());
    if (socket_ < 0) {
        fail(10);
        return false;
    }
    // The socket was made here, so _disconnect() must close it, even on an object whose earlier
    // descriptor was not its own.
    owns_ = true;
    active_ = true;
    return true;
}

int VnConnection::sendUdp(const char* bytes, int len) {
    if (len < 0 || len > kMaxDatagram || (len > 0 && !bytes)) {
        fail(13, EMSGSIZE);
        return 0;
    }
    char* dgram = new (std::nothrow) char[static_cast<size_t>(len) + 5];
    if (!dgram) {
        fail(14);
        return 0;
    }
    dgram[0] = kVersion;
    putBig(reinterpret_cast<unsigned char*>(dgram) + 1, static_cast<std::uint32_t>(len));
    if (len > 0) {
        std::memcpy(dgram + 5, bytes, static_cast<size_t>(len));
    }
    // Deletes the datagram on each of the return paths below.
    struct Free {
        char* p;
        ~Free() { delete[] p; }
    } freeDgram{dgram};

    if (socket_ < 0) {
        if (!openUdp()) {
            return 0;
        }
        std::uint32_t local = INADDR_ANY;
        if (host_.length() == 0) {
            // Without this option the kernel refuses to send to a broadcast address.
            const int on = 1;
            ::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
            // A broadcast pointed at loopback (tests, a farm on one machine)
            // must leave from loopback too, or the answers would go to the
            // primary interface's address.
            const bool loopback = (broadcastAddress().value() >> 24) == 127;
            // Binding to the primary interface's address makes it the source that peers answer to.
            // If it is blank, local stays INADDR_ANY and the kernel chooses.
            const VnAddress primary = loopback ? VnAddress() : primaryaddress();
            if (!primary.blank()) {
                local = primary.value();
            }
        }
        // Port 0 lets the kernel pick a free port, and answers come back to that one.
        const struct sockaddr_in sin = socketAddress(local, 0);
        if (::bind(socket_, reinterpret_cast<const struct sockaddr*>(&sin), sizeof sin) != 0) {
            fail(11, errno);
        }
    }
    // The name is looked up once and the address reused until host() clears it. receiveUdp()
    // stores the sender here, so after a broadcast has been answered the next send goes to that
    // peer alone.
    if (address_.blank()) {
        if (host_.length() > 0) {
            const VnAddress where = resolve(host_);
            if (where.blank()) {
                fail(12);
                // A wrapped descriptor stays open and usable after a failed look-up; a socket
                // owned by this object is closed and opened again by the next send.
                if (owns_) {
                    closeFd(socket_);
                    socket_ = -1;
                    active_ = false;
                }
                return 0;
            }
            address_ = where;
        } else {
            address_ = broadcastAddress();
        }
    }
    const struct sockaddr_in to = socketAddress(address_.value(), port_);
    ssize_t w;
    do {
        w = ::sendto(socket_, dgram, static_cast<size_t>(len) + 5, MSG_NOSIGNAL,
                     reinterpret_cast<const struct sockaddr*>(&to), sizeof to);
    } while (w < 0 && errno == EINTR);
    // A datagram goes out whole or not at all, so any other count is a failure and there is
    // nothing to resume.
    if (w != static_cast<ssize_t>(len) + 5) {
        fail(13, w < 0 ? errno : EMSGSIZE);
        return 0;
    }
    handled_ += len;
    finished();
    return len;
}

char* VnConnection::receiveUdp(int& len) {
    len = 0;
    if (socket_ < 0 && !openUdp()) {
        return nullptr;
    }
    // Waits for the connection's full time-out on every call, as UDP has no conversation deadline.
    // checkpoint() has recorded the error when it returns true.
    if (checkpoint(socket_, timeout_, kRead)) {
        return nullptr;
    }
    // The largest datagram accepted is 65529 body bytes plus 5 of header, 65534 in all, so it fits
    // without being cut.
    char* buf = new (std::nothrow) char[65535];
    if (!buf) {
        fail(14);
        return nullptr;
    }
    struct Free {
        char* p;
        ~Free() { delete[] p; }
    } freeBuf{buf};
    struct sockaddr_in from {};
    socklen_t flen = sizeof from;
    ssize_t n;
    do {
        // recvfrom() overwrites the length, so it is set again before each retry.
        flen = sizeof from;
        n = ::recvfrom(socket_, buf, 65535, MSG_DONTWAIT, reinterpret_cast<struct sockaddr*>(&from),
                       &flen);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        fail(29, errno);
        return nullptr;
    }
    // Five bytes are a header alone, so at least one body byte is required before anything is read
    // from the buffer.
    if (n <= 5) {
        fail(30);
        return nullptr;
    }
    if (buf[0] != kVersion) {
        fail(31);
        error_.set("VERSION", VnString(static_cast<int>(static_cast<signed char>(buf[0]))));
        return nullptr;
    }
    const std::int32_t announced = getBig(buf + 1);
    if (announced > kMaxDatagram) {
        // Tells the caller that the announced length was too large, where the other failures leave
        // len at 0.
        len = -1;
        fail(29);
        return nullptr;
    }
    if (announced <= 0) {
        fail(30);
        return nullptr;
    }
    // A datagram shorter than its announcement would hand out bytes that
    // never arrived.
    if (n - 5 < announced) {
        fail(29);
        error_.set("ERROR", "datagram shorter than its announced length");
        return nullptr;
    }
    // The sender becomes the peer after the datagram has passed its checks, so a malformed one
    // does not redirect later sends. Address and port change together so that an answer reaches
    // the socket that asked.
    address_ = VnAddress(static_cast<int>(ntohl(from.sin_addr.s_addr)));
    port_ = ntohs(from.sin_port);
    char* out = new (std::nothrow) char[static_cast<size_t>(announced)];
    if (!out) {
        fail(14);
        return nullptr;
    }
    // Just the announced bytes are copied: with 105 bytes received and 90 announced, the 10 after
    // the body are ignored. The caller gets a buffer of exactly that size instead of the large
    // receive buffer.
    std::memcpy(out, buf + 5, static_cast<size_t>(announced));
    len = announced;
    handled_ += announced;
    finished();
    return out;
}
