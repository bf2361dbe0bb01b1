#include "farmsim/FarmSimPool.h"

#include <cstdio>
#include <exception>

#include "core/VnCompress.h"
#include "core/VnConnection.h"

void FarmSimPool::enqueue(VnConnection* c, int side, int id, const Serve& serve) {
    std::lock_guard<std::mutex> guard(mutex_);
    queue_.push_back({c, side, id});
    if (static_cast<int>(queue_.size()) > idle_) {
        try {
            threads_.emplace_back([this, serve] { run(serve); });
        } catch (const std::exception& e) {
            // No thread to be had: the connection waits for one of the
            // serving threads there are (or for stop()).
            std::fprintf(stderr, "farmsim: no serving thread: %s\n", e.what());
        }
    }
    wake_.notify_one();
}

void FarmSimPool::run(Serve serve) {
    VnCompress::fastLargeInputs(kFastFrameBytes, kFastFrameLevel);
    for (;;) {
        Queued q;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) {
                return;
            }
            q = queue_.front();
            queue_.pop_front();
        }
        serve(q.connection, q.side, q.id);
    }
}

void FarmSimPool::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) {
        t.join();
    }
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Queued& q : queue_) {
        delete q.connection;
    }
    queue_.clear();
    stopping_ = false;
}
