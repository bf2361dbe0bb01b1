#pragma once

// A fake supervisor on 127.0.0.1 that answers every request with one
// crafted reply: exact bytes, optionally dripped one byte at a time, or no
// reply at all. It reads the request frame first (bounded), as a real peer
// would, and is stopped (bounded) by its destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "WireBytes.h"

class HostilePeer {
public:
    // dripMs > 0 sends one byte every dripMs milliseconds.
    explicit HostilePeer(std::string reply, int dripMs = 0)
        : reply_(std::move(reply)), dripMs_(dripMs) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in sin {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) != 0 ||
            ::listen(fd_, 16) != 0) {
            return;
        }
        socklen_t len = sizeof sin;
        ::getsockname(fd_, reinterpret_cast<struct sockaddr*>(&sin), &len);
        port_ = ntohs(sin.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;
    ~HostilePeer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int port() const { return port_; }
    int served() const { return served_; }

private:
    static bool readable(int fd, int ms) {
        struct pollfd p {};
        p.fd = fd;
        p.events = POLLIN;
        return ::poll(&p, 1, ms) == 1;
    }

    // The request frame (9 header bytes and the compressed body), at most
    // one second.
    void readRequest(int c) {
        std::string got;
        char buf[65536];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t want = 9;
        while (got.size() < want && std::chrono::steady_clock::now() < until && !stop_) {
            if (!readable(c, 20)) {
                continue;
            }
            const ssize_t r = ::recv(c, buf, sizeof buf, 0);
            if (r <= 0) {
                return;
            }
            got.append(buf, static_cast<size_t>(r));
            if (got.size() >= 9 && want == 9) {
                const auto* u = reinterpret_cast<const unsigned char*>(got.data());
                want = 9 + ((std::uint32_t(u[1]) << 24) | (std::uint32_t(u[2]) << 16) |
                            (std::uint32_t(u[3]) << 8) | std::uint32_t(u[4]));
            }
        }
    }

    void answer(int c) {
        if (dripMs_ <= 0) {
            size_t done = 0;
            while (done < reply_.size() && !stop_) {
                const ssize_t w =
                    ::send(c, reply_.data() + done, reply_.size() - done, MSG_NOSIGNAL);
                if (w <= 0) {
                    return;
                }
                done += static_cast<size_t>(w);
            }
            return;
        }
        for (size_t i = 0; i < reply_.size() && !stop_; ++i) {
            if (::send(c, reply_.data() + i, 1, MSG_NOSIGNAL) != 1) {
                return;  // the client gave up
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(dripMs_));
        }
    }

    void run() {
        while (!stop_) {
            if (!readable(fd_, 20)) {
                continue;
            }
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                continue;
            }
            readRequest(c);
            answer(c);
            ++served_;
            ::close(c);
        }
    }

    std::string reply_;
    int dripMs_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::thread thread_;
};

// ---- crafting bytes ----

using vntest::be32;

// Fields as WireBytes.h writes them, as texts to join.
inline std::string intField(int id, std::int64_t v) {
    return vntest::WireBytes().intField(id, v).bytes();
}

inline std::string stringField(int id, const std::string& text) {
    return vntest::WireBytes().strField(id, text).bytes();
}

// A string field announcing `announced` bytes and carrying none.
inline std::string badStringField(int id, std::int64_t announced) {
    return vntest::WireBytes().tag(id, vntest::WireBytes::kString).i32(announced).bytes();
}

inline std::string objectField(int id, int code, const std::string& body) {
    return vntest::WireBytes().objField(id, code, body).bytes();
}

// A reply message: tag, content type and (when given) the content.
inline std::string messageBytes(int tag, int contentType, const std::string* content) {
    std::string m = be32(1) + intField(1, tag) + intField(4, contentType);
    if (content != nullptr) {
        m += objectField(3, contentType, *content);
    }
    return m;
}

// A list body: the count field, then the given element fields.
inline std::string listBody(std::int64_t count, const std::string& elements) {
    return intField(1, count) + elements;
}

inline std::string deflated(const std::string& data) {
    uLongf n = ::compressBound(data.size());
    std::string out(n, '\0');
    ::compress2(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(data.data()),
                data.size(), 9);
    out.resize(n);
    return out;
}

// The transport frame around a body: version 2, lengths, zlib stream.
inline std::string frameAround(const std::string& body) {
    const std::string z = deflated(body);
    return std::string(1, '\2') + be32(static_cast<std::int64_t>(z.size())) +
           be32(static_cast<std::int64_t>(body.size())) + z;
}

// Peak resident memory of this process so far, in bytes.
inline long long peakResidentBytes() {
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<long long>(u.ru_maxrss) * 1024;
}
