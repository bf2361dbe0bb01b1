// The local machine's addresses, asked of the kernel's interface list.

#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/VnConnection.h"
#include "core/VnDiagnostics.h"

namespace {

// The IPv4 interface entries (SIOCGIFCONF), asked with a buffer that grows
// while the kernel fills it to the brim. False when the request fails.
bool interfaces(int fd, std::vector<struct ifreq>& out) {
    // The kernel does not say when the buffer was too small, so a completely full one counts as
    // possibly cut off. With 40-byte entries the first 1200 bytes hold 30: 29 interfaces fill 1160
    // and end the loop, while 30 fill it exactly and cause another request with 1600 bytes.
    out.clear();
    size_t bytes = 1200;
    // Bounded: a machine with more than a few thousand addresses is not a
    // farm host; the list then stops at what fitted.
    for (int round = 0; round < 256; ++round) {
        std::vector<char> buf(bytes);
        struct ifconf conf {};
        conf.ifc_len = static_cast<int>(bytes);
        conf.ifc_buf = buf.data();
        if (::ioctl(fd, SIOCGIFCONF, &conf) < 0) {
            // errno is saved first because the diagnostics call may change it.
            const int err = errno;
            VnDiagnostics::format(VnDiagnostics::kError, "SIOCGIFCONF: %s\n", std::strerror(err));
            return false;
        }
        const size_t filled = conf.ifc_len > 0 ? static_cast<size_t>(conf.ifc_len) : 0;
        if (filled < bytes || round == 255) {
            const size_t n = filled / sizeof(struct ifreq);
            out.resize(n);
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (n > 0) {
                std::memcpy(out.data(), buf.data(), n * sizeof(struct ifreq));
            }
            return true;
        }
        bytes += 400;
    }
    return true;
}

// Owns the descriptor that the interface requests need; it is never connected. Copying is deleted
// because two owners would close the same descriptor. A failed socket() leaves fd() negative,
// which callers check before use.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// The "XX:XX:XX:XX:XX:XX" text of an Ethernet interface; false for any
// other hardware type. hwFailed reports a failed request.
bool ethernetMac(int fd, const struct ifreq& entry, VnString& text, bool& hwFailed) {
    // The request goes into a fresh structure because the kernel's answer overwrites the union
    // that also holds the entry's address.
    struct ifreq req {};
    std::memcpy(req.ifr_name, entry.ifr_name, sizeof req.ifr_name);
    hwFailed = false;
    if (::ioctl(fd, SIOCGIFHWADDR, &req) < 0) {
        // Separates a failed request from an interface that is simply not Ethernet. errno still
        // holds the cause when this returns.
        hwFailed = true;
        return false;
    }
    if (req.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
        return false;
    }
    // Read as unsigned so that a byte such as 0xAB prints as AB and is not sign-extended to
    // FFFFFFAB.
    const auto* b = reinterpret_cast<const unsigned char*>(req.ifr_hwaddr.sa_data);
    char out[32];
    std::snprintf(out, sizeof out, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", b[0], b[1], b[2], b[3],
                  b[4], b[5]);
    text = out;
    return true;
}

}  // namespace

VnAddress VnConnection::primaryaddress() {
    Socket s;
    std::vector<struct ifreq> list;
    if (s.fd() < 0 || !interfaces(s.fd(), list) || list.empty()) {
        return VnAddress();
    }
    // The last entry of the kernel's list is the one used. Every failure gives a default
    // VnAddress.
    const struct ifreq& last = list.back();
    if (last.ifr_addr.sa_family != AF_INET) {
        return VnAddress();
    }
    const auto* sin = reinterpret_cast<const struct sockaddr_in*>(&last.ifr_addr);
    return VnAddress(static_cast<int>(ntohl(sin->sin_addr.s_addr)));
}

VnMacAddress VnConnection::primarymacaddress() {
    Socket s;
    std::vector<struct ifreq> list;
    VnMacAddress result;
    if (s.fd() < 0 || !interfaces(s.fd(), list)) {
        return result;
    }
    // The Ethernet interface with the lowest index wins, whatever the list order: with indexes 3,
    // 2, 5 the loop takes 3, replaces it with 2 and skips 5. On equal indexes the later entry
    // replaces the earlier.
    bool taken = false;
    int takenIndex = 0;
    for (const struct ifreq& e : list) {
        struct ifreq req {};
        std::memcpy(req.ifr_name, e.ifr_name, sizeof req.ifr_name);
        // Stays 0 when the index request fails, which ranks ahead of real indexes, as those start
        // at 1.
        int index = 0;
        if (::ioctl(s.fd(), SIOCGIFINDEX, &req) == 0) {
            index = req.ifr_ifindex;
        }
        if (taken && index > takenIndex) {
            continue;
        }
        VnString text;
        bool hwFailed = false;
        if (ethernetMac(s.fd(), e, text, hwFailed)) {
            result = VnMacAddress(text);
            taken = true;
            takenIndex = index;
        }
    }
    return result;
}

bool VnConnection::getAllMacAddresses(VnMacAddressList& out) {
    // Cleared before anything can fail, so old entries never survive. A failure midway returns
    // false but leaves the addresses found so far in the list.
    out.clear();
    Socket s;
    std::vector<struct ifreq> list;
    if (s.fd() < 0 || !interfaces(s.fd(), list)) {
        return false;
    }
    for (const struct ifreq& e : list) {
        VnString text;
        bool hwFailed = false;
        if (ethernetMac(s.fd(), e, text, hwFailed)) {
            out.push(new VnMacAddress(text));
        } else if (hwFailed) {
            // Still the errno of the ioctl inside ethernetMac(), so no call that could change it
            // may come before this line.
            const int err = errno;
            VnDiagnostics::format(VnDiagnostics::kError, "ioctl(SIOCGIFHWADDR): %s\n",
                                  std::strerror(err));
            return false;
        }
    }
    return true;
}
