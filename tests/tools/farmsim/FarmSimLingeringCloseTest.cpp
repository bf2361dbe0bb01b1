// The refused connections the farm keeps open a moment: closed when their
// time is up, when their peer has closed, when the list is full (the oldest)
// and when the farm stops.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "farmsim/FarmSimLingeringClose.h"

namespace {

using Clock = FarmSimLingeringClose::Clock;

// A connected pair of local stream sockets: the farm's end shut down for
// writing, as a refused connection is, and the peer's end.
struct Pair {
    int farm = -1;
    int peer = -1;
};

Pair refusedPair() {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return Pair();
    }
    ::shutdown(fds[0], SHUT_WR);
    return Pair{fds[0], fds[1]};
}

// True when the farm's end of the peer's connection has been closed.
bool closedAtFarm(int peer) {
    struct pollfd p {};
    p.fd = peer;
    p.events = POLLIN;
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

class FarmSimLingeringCloseTest : public ::testing::Test {
protected:
    Pair added(FarmSimLingeringClose& list) {
        const Pair p = refusedPair();
        EXPECT_GE(p.farm, 0);
        list.add(p.farm);
        peers_.push_back(p.peer);
        return p;
    }
    void TearDown() override {
        for (int fd : peers_) {
            ::close(fd);
        }
    }

    std::vector<int> peers_;
};

}  // namespace

TEST_F(FarmSimLingeringCloseTest, KeptUntilItsTimeIsUpReadingWhatArrives) {
    FarmSimLingeringClose list(8, 10000);
    const Pair p = added(list);
    ASSERT_FALSE(closedAtFarm(p.peer));
    // A late request is taken in and dropped, not refused.
    const char late[] = "late request";
    EXPECT_EQ(::send(p.peer, late, sizeof late, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof late));
    list.sweep(Clock::now());
    EXPECT_EQ(list.size(), 1);
    EXPECT_FALSE(closedAtFarm(p.peer));
    char scrap[64];
    EXPECT_EQ(::recv(p.farm, scrap, sizeof scrap, MSG_DONTWAIT), -1);  // read already

    list.sweep(Clock::now() + std::chrono::seconds(11));
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(closedAtFarm(p.peer));
}

TEST_F(FarmSimLingeringCloseTest, ClosedEarlyWhenThePeerHasClosed) {
    FarmSimLingeringClose list(8, 10000);
    const Pair open = added(list);
    const Pair done = added(list);
    ::shutdown(done.peer, SHUT_WR);
    // A passing thread's sweep (the first one is never held back).
    list.sweep();
    EXPECT_EQ(list.size(), 1);
    EXPECT_TRUE(closedAtFarm(done.peer));
    EXPECT_FALSE(closedAtFarm(open.peer));
}

TEST_F(FarmSimLingeringCloseTest, AFullListClosesItsOldestAtOnce) {
    FarmSimLingeringClose list(2, 10000);
    const Pair first = added(list);
    const Pair second = added(list);
    const Pair third = added(list);
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(closedAtFarm(first.peer));
    EXPECT_FALSE(closedAtFarm(second.peer));
    EXPECT_FALSE(closedAtFarm(third.peer));
}

TEST_F(FarmSimLingeringCloseTest, ClearAndTheEndCloseEverySocket) {
    std::vector<Pair> cleared;
    std::vector<Pair> ended;
    {
        FarmSimLingeringClose list(8, 10000);
        for (int i = 0; i < 3; ++i) {
            cleared.push_back(added(list));
        }
        list.clear();
        EXPECT_EQ(list.size(), 0);
        for (int i = 0; i < 2; ++i) {
            ended.push_back(added(list));
        }
    }
    for (const std::vector<Pair>* pairs : {&cleared, &ended}) {
        for (const Pair& p : *pairs) {
            EXPECT_TRUE(closedAtFarm(p.peer));
        }
    }
}
