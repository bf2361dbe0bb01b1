// The simulated farm against hostile clients: connections that drip, and
// requests built to fan out into millions of records.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../farmclient/api/HostilePeer.h"
#include "FarmSimFixture.h"
#include "core/VnConnection.h"
#include "core/VnMessage.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<std::uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The tag of the reply to a ping, -1 when none came within timeoutMs.
int pingTag(int port, int timeoutMs) {
    VnMessage request(400);
    VnMessage reply;
    return farmSimExchange(port, VnConnection::kTcp, request, reply, timeoutMs) ? reply.tag() : -1;
}

long long msSince(Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

TEST(FarmSimHostileTest, DrippingConnectionsNeverStopTheFarm) {
    FarmSimOptions o = farmSimTestOptions();
    o.connectionTimeout = 1000;
    FarmSimRunner farm(o);
    ASSERT_TRUE(farm.started()) << farm->error();
    const int port = farm->supervisorPort();

    // 140 connections, more than the farm's 128 slots, each sending one
    // byte of a frame every 300 ms.
    std::vector<int> fds;
    for (int i = 0; i < 140; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
    }
    std::atomic<bool> stop{false};
    const std::string frame = std::string(1, '\2') + be32(100) + be32(200) + std::string(100, 'x');
    std::thread drip([&] {
        const auto until = Clock::now() + std::chrono::seconds(6);
        for (size_t at = 0; !stop && Clock::now() < until && at < frame.size(); ++at) {
            for (int fd : fds) {
                ::send(fd, frame.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // A good request is answered at once: served, or refused while the
    // slots are full, never left waiting behind the drippers (who drip for
    // six seconds; the bounds leave room for a loaded, instrumented run).
    auto t0 = Clock::now();
    const int first = pingTag(port, 3000);
    EXPECT_TRUE(first == 1 || first == 5) << "tag " << first;
    EXPECT_LT(msSince(t0), 2000);

    // Slow connections are cut at the connection time-out: the farm serves
    // again while they are still dripping.
    t0 = Clock::now();
    int tag = -1;
    while (tag != 1 && msSince(t0) < 4500) {
        tag = pingTag(port, 1000);
        if (tag != 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_EQ(tag, 1);
    EXPECT_LT(msSince(t0), 4500);
    stop = true;
    drip.join();
    for (int fd : fds) {
        ::close(fd);
    }
}

TEST(FarmSimHostileTest, ARequestThatFansOutIsRefusedNotServed) {
    // Reading 4 MiB before refusing them takes seconds under the thread
    // sanitizer: the waits leave room for that; what is tested is the answer.
    FarmSimOptions o = farmSimTestOptions();
    o.connectionTimeout = 20000;
    FarmSimRunner farm(o);
    ASSERT_TRUE(farm.started()) << farm->error();
    const int port = farm->supervisorPort();

    // A ping whose content is a job list of 4 MiB of the smallest jobs:
    // their memory would pass the request's budget.
    std::string elements;
    elements.reserve(4u << 20);
    for (int i = 1; elements.size() < (4u << 20); ++i) {
        elements += objectField(10, VnJob::kType, intField(1, i));
    }
    const std::string content = listBody(1, elements);
    const std::string message = messageBytes(400, VnJobList::kType, &content);

    // Framed before connecting: the farm's connection time-out runs from
    // the connect on.
    const std::string frame = frameAround(message);
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    VnConnection c(fd, VnConnection::kTcp, 30000);
    for (size_t done = 0; done < frame.size();) {
        const ssize_t w = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(w, 0);
        done += static_cast<size_t>(w);
    }
    int len = 0;
    char* buf = c.receive(len);
    ASSERT_NE(buf, nullptr) << c.error().value().value();
    VnMessage reply;
    EXPECT_EQ(reply.unpack(buf, len), 0);
    delete[] buf;
    EXPECT_EQ(reply.tag(), 0);  // the failure reply
    EXPECT_EQ(pingTag(port, 2000), 1);
}

}  // namespace
