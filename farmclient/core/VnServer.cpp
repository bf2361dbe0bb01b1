/*
 * Keeps parallel arrays of listening ports, one entry per index below count_, and takes an entry
 * from a plain record to a bound socket to connections. addport fills an entry and leaves its
 * socket at -1; openport then hands the closed entries to openOne, which creates, binds (waiting
 * in bindWithRetry while that fails) and, for TCP, listens. service asks _ready for an entry with
 * something to read and wraps it in a VnConnection. A socket of -1 marks an entry as closed, so
 * closing keeps the table and openport can open it again.
 */
#include "core/VnServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/VnDebug.h"

namespace {

// Both settings are shared by all servers of the process. bindWithRetry reads them anew after a
// failed attempt, so a change reaches a server that is already waiting.
std::atomic<int> gRetryPause{10000};
std::atomic<int> gRetries{-1};

VnString sysText(int err) {
    // strerror_r is used in its GNU form, which may return a pointer to a fixed text and leave buf
    // untouched, so the returned pointer is what counts.
    char buf[256];
    const char* s = ::strerror_r(err, buf, sizeof buf);
    return VnString(s ? s : "unknown error");
}

bool tcpFamily(int t) {
    return t == VnServer::kTcp || t == VnServer::kRawTcp || t == VnServer::kSslTcp ||
           t == VnServer::kSslRawTcp;
}

bool udpFamily(int t) {
    return t == VnServer::kUdp || t == VnServer::kMulticastUdp;
}

const int kShowBindBit = 0x100000;

}  // namespace

void VnServer::bindRetryPause(int ms) {
    gRetryPause = ms >= 0 ? ms : 10000;
}

void VnServer::bindRetries(int n) {
    gRetries = n;
}

VnServer::VnServer() {
    VnConnection::init();
    // sockets_ starts out zeroed and 0 is a valid descriptor, so each entry has to be marked
    // closed by hand.
    for (int& s : sockets_) {
        s = -1;
    }
    refreshHost();
    mac_ = VnConnection::primarymacaddress();
    VnConnection::getAllMacAddresses(macs_);
}

VnServer::VnServer(int port) : VnServer() {
    addport(0, port, kTcp);
}

VnServer::VnServer(int address, int port) : VnServer() {
    addport(address, port, kTcp);
}

VnServer::~VnServer() {
    release();
}

void VnServer::refreshHost() {
    char name[257] = {};
    if (::gethostname(name, 256) == 0) {
        host_ = name;
    }
}

VnString VnServer::porttype(int i) const {
    const int type = in(i) ? types_[i] : 0;
    if (type == kMulticastUdp) {
        return VnString("multicast_udp");
    }
    return VnConnection::kindName(type);
}

bool VnServer::addport(int address, int group, int port, int type, int mask) {
    if (count_ >= kMaxPorts) {
        return false;
    }
    ports_[count_] = port;
    addresses_[count_] = static_cast<std::uint32_t>(address);
    groups_[count_] = static_cast<std::uint32_t>(group);
    sockets_[count_] = -1;
    types_[count_] = type;
    masks_[count_] = mask;
    ++count_;
    return true;
}

bool VnServer::openport(int address, int group, int port, int type) {
    if (!addport(address, group, port, type)) {
        return false;
    }
    return openport();
}

bool VnServer::openport() {
    for (int i = 0; i < count_; ++i) {
        if (sockets_[i] >= 0) {
            continue;
        }
        if (!openOne(i)) {
            return false;
        }
    }
    return true;
}

bool VnServer::bindWithRetry(int i, int code, const char* what) {
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(addresses_[i]);
    sin.sin_port = htons(static_cast<std::uint16_t>(ports_[i]));
    // Counts failed binds: with a limit of 2 the port is tried at attempts 0, 1 and 2, with two
    // pauses between them. A limit of 0 gives one try, a negative one no end of them.
    for (int attempt = 0;; ++attempt) {
        if (::bind(sockets_[i], reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) == 0) {
            return true;
        }
        error_.value(code);
        error_.set("ERROR", sysText(errno));
        if (vn_debug_verb() & kShowBindBit) {
            VnDebug& d = *vn_debug_obj();
            d.lock();
            d.mark();
            if (code != 1049) {
                d << error_.value() << ": ";
            }
            d << "waiting for " << what << " socket to open up - port: " << ports_[i] << "\n";
            d.unlock();
        }
        const int limit = retries_ != kFollowProcess ? retries_ : gRetries.load();
        if (limit >= 0 && attempt >= limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(gRetryPause.load()));
    }
}

bool VnServer::openOne(int i) {
    const int t = types_[i];
    if (!tcpFamily(t) && !udpFamily(t)) {
        return true;  // unknown types are never opened
    }
    const bool tcp = tcpFamily(t);
    sockets_[i] = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (sockets_[i] < 0) {
        error_.value(tcp ? 1043 : 1041);
        return false;
    }
    // A failure after socket() goes through here; the -1 makes a later openport() try the entry
    // again.
    auto drop = [&] {
        ::close(sockets_[i]);
        sockets_[i] = -1;
    };
    // Addresses and groups are held in host byte order and turned only where the kernel takes
    // them. Group 0 means no membership.
    if (t == kMulticastUdp && groups_[i] != 0) {
        struct ip_mreq m {};
        m.imr_multiaddr.s_addr = htonl(groups_[i]);
        m.imr_interface.s_addr = htonl(addresses_[i]);
        ::setsockopt(sockets_[i], IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
        const unsigned char loop = 1;
        ::setsockopt(sockets_[i], IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    }
    if (tcp && reuseAddress_) {
        const int on = 1;
        ::setsockopt(sockets_[i], SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    refreshHost();
    const int code = tcp ? (t == kSslTcp || t == kSslRawTcp ? 1049 : 1050) : 1048;
    if (!bindWithRetry(i, code, tcp ? "tcp" : "udp")) {
        drop();
        return false;
    }
    struct sockaddr_in sin {};
    socklen_t len = sizeof sin;
    if (::getsockname(sockets_[i], reinterpret_cast<struct sockaddr*>(&sin), &len) != 0) {
        error_.value(1046);
        error_.set("ERROR", sysText(errno));
        drop();
        return false;
    }
    // An entry added with port 0 gets its port from the kernel. Writing the result back lets
    // port() report it, and reopening after release() asks for that same port instead of a new
    // one.
    ports_[i] = ntohs(sin.sin_port);
    addresses_[i] = ntohl(sin.sin_addr.s_addr);
    if (tcp && ::listen(sockets_[i], backlog_) != 0) {
        error_.value(1047);
        drop();
        return false;
    }
    active_ = true;
    return true;
}

// Returns a table index or a negative Status. Index 0 is a valid result, so callers must test for
// a negative value and not for zero.
int VnServer::_ready(int mask) {
    struct pollfd fds[kMaxPorts];
    int index[kMaxPorts];
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        if (sockets_[i] >= 0) {
            fds[n].fd = sockets_[i];
            fds[n].events = POLLIN;
            fds[n].revents = 0;
            index[n] = i;
            ++n;
        }
    }
    // Without an open socket the wait is one second whatever timeout_ says, which keeps a loop
    // around service() from spinning.
    if (n == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        status_ = kNothing;
        return kNothing;
    }
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so signals that interrupt poll don't lengthen the wait. The time
    // left is rounded up below: 0.4 ms becomes 1, not a poll that returns at once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ > 0 ? timeout_ : 0);
    int r;
    for (;;) {
        const auto now = Clock::now();
        const int left =
            now >= deadline
                ? 0
                : static_cast<int>(
                      std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        r = ::poll(fds, static_cast<nfds_t>(n), left);
        if (r >= 0 || errno != EINTR) {
            break;
        }
    }
    if (r < 0) {
        error_.value(1039);
        error_.set("ERROR", sysText(errno));
        status_ = kFailed;
        return kFailed;
    }
    if (r == 0) {
        status_ = kNothing;
        return kNothing;
    }
    auto readable = [&](int k) { return (fds[k].revents & (POLLIN | POLLERR | POLLHUP)) != 0; };
    int found = -1;
    // A mask of exactly kDeferred takes only entries with that bit. Another mask first takes a
    // readable entry without the bit, then one that shares a bit with the mask. With entries
    // masked 2 and 1 both readable, mask 3 finds the second entry; the first has its turn when the
    // second is quiet. Within a pass the lower index wins.
    if (mask == kDeferred) {
        for (int k = 0; k < n && found < 0; ++k) {
            if (readable(k) && (masks_[index[k]] & kDeferred)) {
                found = index[k];
            }
        }
    } else {
        for (int k = 0; k < n && found < 0; ++k) {
            if (readable(k) && !(masks_[index[k]] & kDeferred)) {
                found = index[k];
            }
        }
        for (int k = 0; k < n && found < 0; ++k) {
            if (readable(k) && (masks_[index[k]] & mask)) {
                found = index[k];
            }
        }
    }
    status_ = found >= 0 ? kReady : kNothing;
    return found >= 0 ? found : kNothing;
}

VnConnection* VnServer::service(int mask) {
    const int i = _ready(mask);
    if (i < 0) {
        return nullptr;
    }
    // A datagram port has nothing to accept: the connection is given the port's own descriptor,
    // which also stays in sockets_.
    if (udpFamily(types_[i])) {
        return new VnConnection(sockets_[i], VnConnection::kUdp, 30000);
    }
    struct sockaddr_in peer {};
    socklen_t len = sizeof peer;
    int fd;
    do {
        fd = ::accept4(sockets_[i], reinterpret_cast<struct sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_.value(1040);
        return nullptr;
    }
    const int t = types_[i];
    const int kind = tcpFamily(t) ? t : VnConnection::kTcp;
    auto* c = new VnConnection(fd, kind, 30000);
    c->address(VnAddress(static_cast<int>(ntohl(peer.sin_addr.s_addr))));
    c->port(ntohs(peer.sin_port));
    return c;
}

// Polls the matching entries one by one with a zero timeout and leaves status_ as it was.
// kDeferred is an ordinary bit here, unlike in _ready.
bool VnServer::ready(int mask) {
    for (int i = 0; i < count_; ++i) {
        if (sockets_[i] < 0 || !(masks_[i] & mask)) {
            continue;
        }
        struct pollfd p {};
        p.fd = sockets_[i];
        p.events = POLLIN;
        if (::poll(&p, 1, 0) == 1) {
            return true;
        }
    }
    return false;
}

bool VnServer::closeAll(bool shut) {
    if (active_) {
        const bool show = (vn_debug_verb() & kShowBindBit) != 0;
        for (int i = 0; i < count_; ++i) {
            if (sockets_[i] < 0) {
                continue;
            }
            // shutdown acts on the socket itself, so it also reaches other processes that hold it,
            // while close gives up only this descriptor. release() leaves the shutdown out.
            if (shut && ::shutdown(sockets_[i], SHUT_RDWR) != 0 && show) {
                VnDebug& d = *vn_debug_obj();
                d.lock();
                d.mark() << "ERROR: couldn't shutdown socket.\n";
                d.unlock();
            }
            if (::close(sockets_[i]) != 0 && show) {
                VnDebug& d = *vn_debug_obj();
                d.lock();
                d.mark() << "ERROR: couldn't close socket.\n";
                d.unlock();
            }
            sockets_[i] = -1;
        }
    }
    active_ = false;
    return true;
}

bool VnServer::release() {
    return closeAll(false);
}

bool VnServer::cleanup() {
    return closeAll(true);
}

void VnServer::process_mem_usage(double& virtualKb, double& residentKb) {
    virtualKb = 0;
    residentKb = 0;
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) {
        return;
    }
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name (field 2) may hold spaces: count fields after its ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p) {
        return;
    }
    unsigned long long vsize = 0;
    long long rss = 0;
    // Fields 3..22 are skipped, then 23 (vsize) and 24 (rss).
    if (std::sscanf(p + 1,
                    " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                    "%*s %llu %lld",
                    &vsize, &rss) == 2) {
        // vsize is in bytes but rss in pages: 2560 pages of 4096 bytes give 10240 KB.
        virtualKb = static_cast<double>(vsize) / 1024.0;
        residentKb =
            static_cast<double>(rss) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
    }
}
