#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class VnConnection;

// The farm's serving threads: an accepted connection is handed to a kept
// thread that is idle, and a thread is started only when none is. So a farm
// never starts and ends a thread per connection, and never has more serving
// threads than connections open at once.
class FarmSimPool {
public:
    // Replies of at least this many bytes (a big query's) are compressed by
    // the serving threads at libdeflate's fastest level rather than zlib's
    // default: the same stream format, several times sooner.
    enum { kFastFrameBytes = 1 << 20, kFastFrameLevel = 1 };

    // What a serving thread does with one connection (side and slot id as
    // the accepting thread gave them); it owns and deletes the connection.
    using Serve = std::function<void(VnConnection*, int side, int id)>;

    FarmSimPool() = default;
    FarmSimPool(const FarmSimPool&) = delete;
    FarmSimPool& operator=(const FarmSimPool&) = delete;
    ~FarmSimPool() { stop(); }

    // Hands the connection to an idle thread, or to a new one.
    void enqueue(VnConnection* c, int side, int id, const Serve& serve);
    // Lets the threads finish what they hold and joins them; connections
    // never taken (no thread could be started) are deleted.
    void stop();

private:
    struct Queued {
        VnConnection* connection;
        int side;
        int id;
    };
    void run(Serve serve);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};
