#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "WireBytes.h"

// A listening TCP socket on 127.0.0.1 and a free port, and the raw peer side
// of the one connection it accepts, for feeding the transport exact bytes.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sin.sin_port = 0;
        ::bind(fd_, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin);
        ::listen(fd_, 8);
        socklen_t len = sizeof sin;
        ::getsockname(fd_, reinterpret_cast<struct sockaddr*>(&sin), &len);
        port_ = ntohs(sin.sin_port);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener() {
        closePeer();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int port() const { return port_; }

    // Accepts the pending connection (at most 2 s).
    int accept() {
        struct pollfd p {};
        p.fd = fd_;
        p.events = POLLIN;
        if (::poll(&p, 1, 2000) != 1) {
            return -1;
        }
        peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_;
    }
    int peer() const { return peer_; }

    void write(const std::string& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::send(peer_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (w <= 0) {
                return;
            }
            done += static_cast<size_t>(w);
        }
    }

    // Reads what arrives until the line is quiet for quietMs or n bytes came.
    std::string read(size_t n, int quietMs = 500) const {
        std::string out;
        char buf[65536];
        while (out.size() < n) {
            struct pollfd p {};
            p.fd = peer_;
            p.events = POLLIN;
            if (::poll(&p, 1, quietMs) != 1) {
                break;
            }
            const ssize_t r = ::recv(peer_, buf, sizeof buf, 0);
            if (r <= 0) {
                break;
            }
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }

    void closePeer() {
        if (peer_ >= 0) {
            ::close(peer_);
            peer_ = -1;
        }
    }
    // Closes with a reset instead of an orderly end.
    void resetPeer() {
        struct linger l {};
        l.l_onoff = 1;
        l.l_linger = 0;
        ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        closePeer();
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

// zlib stream of data at the given level.
inline std::string zlibStream(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf n = ::compressBound(data.size());
    std::string out(n, '\0');
    ::compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
                data.size(), level);
    out.resize(n);
    return out;
}

// A frame with the given header fields around a body.
inline std::string frame(std::int32_t clen, std::int32_t ulen, const std::string& body,
                         char version = 2) {
    return std::string(1, version) + vntest::be32(clen) + vntest::be32(ulen) + body;
}

inline std::string frameOf(const std::string& data, int level = Z_DEFAULT_COMPRESSION) {
    const std::string z = zlibStream(data, level);
    return frame(static_cast<std::int32_t>(z.size()), static_cast<std::int32_t>(data.size()), z);
}
