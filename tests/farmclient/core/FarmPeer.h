#pragma once

#include <arpa/inet.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/VnConnection.h"
#include "core/VnMessage.h"
#include "core/VnServer.h"

// A small farm peer on 127.0.0.1: one TCP and one UDP port with the same
// number, served by a background thread that hands every received message to
// a handler. The handler fills the reply and says what to do with the
// connection. Stopped (bounded) by the destructor.
class FarmPeer {
public:
    enum Action { kReply, kClose, kHold };
    using Handler = std::function<Action(const VnMessage& request, VnMessage& reply)>;

    explicit FarmPeer(Handler handler) : handler_(std::move(handler)) {
        VnServer::bindRetries(0);
        // A free TCP port whose number is free for UDP as well.
        for (int attempt = 0; attempt < 50 && !server_; ++attempt) {
            std::unique_ptr<VnServer> s(new VnServer());
            s->timeout(10);
            if (!s->openport(kLoopback, 0, VnServer::kTcp)) {
                continue;
            }
            if (!s->openport(kLoopback, s->port(0), VnServer::kUdp)) {
                continue;
            }
            server_ = std::move(s);
        }
        if (server_) {
            port_ = server_->port(0);
            thread_ = std::thread([this] { run(); });
        }
    }
    FarmPeer(const FarmPeer&) = delete;
    FarmPeer& operator=(const FarmPeer&) = delete;
    ~FarmPeer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool ok() const { return port_ > 0; }
    // How long the peer waits for a request on each connection (1 s unless
    // told; a test of many threads under a sanitizer needs more).
    void requestWait(int ms) { requestWaitMs_ = ms; }
    int port() const { return port_; }
    int served() const { return served_; }
    // Tags of the messages received, in order.
    std::vector<int> tags() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return tags_;
    }
    // The headers of the requests received, in order.
    struct Seen {
        int tag;
        VnString user;
        VnString domain;
        VnString vorndomain;
        VnString vornregion;
        int contenttype;
    };
    std::vector<Seen> requests() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return requests_;
    }

private:
    static constexpr int kLoopback = static_cast<int>(INADDR_LOOPBACK);

    void run() {
        std::vector<std::unique_ptr<VnConnection>> held;
        while (!stop_) {
            std::unique_ptr<VnConnection> c(server_->service(-1));
            if (!c) {
                continue;
            }
            c->timeout(requestWaitMs_);
            int len = 0;
            std::unique_ptr<char[]> bytes(c->receive(len));
            if (!bytes) {
                continue;
            }
            VnMessage request;
            request.unpack(bytes.get(), len);
            request.address(c->address());
            {
                std::lock_guard<std::mutex> guard(mutex_);
                tags_.push_back(request.tag());
                requests_.push_back(Seen{request.tag(), request.user(), request.domain(),
                                         request.vorndomain(), request.vornregion(),
                                         request.contenttype()});
            }
            VnMessage reply(1);
            const Action a = handler_(request, reply);
            ++served_;
            if (a == kReply) {
                reply.pack();
                c->send(reply.packContents(), reply.packSize());
            } else if (a == kHold) {
                held.push_back(std::move(c));
            }
        }
    }

    Handler handler_;
    std::unique_ptr<VnServer> server_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::atomic<int> requestWaitMs_{1000};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<int> tags_;
    std::vector<Seen> requests_;
};
