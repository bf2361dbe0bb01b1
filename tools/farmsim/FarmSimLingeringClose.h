#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

// Sockets the farm has answered and shut down for writing (refused
// connections), kept open a moment longer. A peer whose request comes after
// its refusal has that request read and dropped here; closed at once, the
// socket would answer it with a reset, which fails the peer's writes before
// it has read the refusal.
//
// Nothing waits on these sockets: whoever passes by (a serving thread, the
// ticking thread) sweeps the list, closing those whose peer has closed or
// whose time is up. The list is bounded; when it is full the oldest socket
// is closed at once.
class FarmSimLingeringClose {
public:
    using Clock = std::chrono::steady_clock;
    enum { kLingerMs = 200, kCapacity = 256, kSweepMs = 5 };

    explicit FarmSimLingeringClose(int capacity = kCapacity, int lingerMs = kLingerMs);
    FarmSimLingeringClose(const FarmSimLingeringClose&) = delete;
    FarmSimLingeringClose& operator=(const FarmSimLingeringClose&) = delete;
    // Closes those still kept.
    ~FarmSimLingeringClose();

    // Takes the socket over; it is closed within the linger time.
    void add(int fd);
    // The sweep of a passer-by: at most one every kSweepMs, and none while
    // another thread sweeps.
    void sweep();
    // Reads what has arrived on every socket without waiting, and closes
    // those whose peer has closed or whose time is up at now.
    void sweep(Clock::time_point now);
    // Closes every socket (the farm stops).
    void clear();
    int size() const { return count_; }

    // Reads and drops what has already arrived on fd, without waiting for
    // more. True when the peer has closed (or the socket failed).
    static bool drain(int fd);

private:
    struct Entry {
        int fd;
        Clock::time_point deadline;
    };

    // Called with the mutex held.
    void sweepLocked(Clock::time_point now);
    static void closeNow(int fd);

    std::mutex mutex_;
    std::deque<Entry> entries_;
    std::atomic<int> count_{0};
    Clock::time_point lastSweep_{};
    const int capacity_;
    const int lingerMs_;
};
