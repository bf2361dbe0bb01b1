#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The farm's serving threads. Every thread waits on all of the farm's ports
// at once, takes what arrives itself (accepts the connection, reads the
// datagram) and serves it: a conversation wakes one farm thread, not an
// accepting thread and then a serving one.
//
// A ready port is handed to one waiting thread only; that thread gives it
// back (rearm()) as soon as it has taken its connection, so the next
// arrival wakes another thread while it serves. One thread is always left
// waiting: the thread that takes the last waiting place starts another
// before it serves. So a farm never starts and ends a thread per
// connection, keeps no more threads than it had conversations at once (and
// one), and a connection beyond what it serves is still seen at once.
class FarmSimPool {
public:
    // Replies of at least this many bytes (a big query's) are compressed by
    // the serving threads at libdeflate's fastest level rather than zlib's
    // default: the same stream format, several times sooner.
    enum { kFastFrameBytes = 1 << 20, kFastFrameLevel = 1 };

    // What a serving thread does with a ready port (its index in start()'s
    // list): takes what is there, calls rearm(port), serves it.
    using Ready = std::function<void(int port)>;

    FarmSimPool() = default;
    FarmSimPool(const FarmSimPool&) = delete;
    FarmSimPool& operator=(const FarmSimPool&) = delete;
    ~FarmSimPool() { stop(); }

    // Starts waiting on the descriptors (listening sockets, datagram
    // sockets), with at most maxThreads threads. False with error set when
    // the waiting set cannot be made.
    bool start(const std::vector<int>& fds, Ready ready, int maxThreads, std::string& error);
    // Lets another thread take the port again.
    void rearm(int port);
    // The calling serving thread has nothing left to wait for in what it
    // serves: it counts as waiting again (it is back within moments).
    void released();
    // Wakes the waiting threads, lets the busy ones finish what they hold
    // and joins them all.
    void stop();

    // Serving threads started and not yet joined.
    int threads() {
        std::lock_guard<std::mutex> guard(mutex_);
        return static_cast<int>(threads_.size());
    }
    // Threads waiting for a port, or released and on their way back: equal
    // to threads() when the farm serves nothing.
    int waiting() const { return waiting_; }

private:
    void run(bool counted);
    void grow();

    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<int> fds_;
    Ready ready_;
    int epoll_ = -1;
    int wake_ = -1;
    int maxThreads_ = 1;
    // Threads waiting for a port, or released and on their way back.
    std::atomic<int> waiting_{0};
    std::atomic<bool> stopping_{false};
};
