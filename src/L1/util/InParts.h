// Work over a range shared out to a few threads of a pool and waited for.
#pragma once

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "util/ThreadHandOver.h"

namespace util {

// Counts pieces of work that other threads finished, for the thread that
// waits for them. A std::mutex (not Qt's futex) orders what each piece wrote
// before it ended with what the waiter reads, also for ThreadSanitizer.
class DoneCount {
public:
    void one() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        ended_.notify_all();
    }
    // Waits until `count` pieces ended, and takes them from the count.
    void waitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this, count] { return done_ >= count; });
        done_ -= count;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int done_ = 0;
};

// Runs part(from, to) over [0, count) cut into `parts` ranges of about one
// size, the calling thread and up to parts - 1 threads of `pool` at once,
// and returns when every range has run.
//
// Each range goes to whichever thread takes it first, the calling thread
// among them: when the pool's threads are busy with other work (another
// caller's parts), the caller runs the ranges no thread has taken instead
// of waiting for them to be started. Ranges run in no fixed order, but each
// writes only its own share of the output, so the result is the same as
// one pass. What a range throws is thrown here once every range taken has
// ended (the first one thrown; the rest are dropped).
template <typename Part>
void runInParts(QThreadPool& pool, std::size_t count, std::size_t parts, Part& part) {
    parts = std::min(parts, count);
    if (parts <= 1) {
        part(std::size_t(0), count);
        return;
    }
    struct Shared {
        std::atomic<std::size_t> next{0};
        DoneCount done;
        std::mutex mutex;
        std::exception_ptr failure;
    };
    // What the thread checker orders a task's start by (a key the task
    // reads no capture to find).
    static const char kHandedOn = 0;
    const auto shared = std::make_shared<Shared>();
    const std::size_t share = (count + parts - 1) / parts;
    // Runs range `i`, keeping what it throws.
    const auto run = [&part, count, share](Shared& s, std::size_t i) {
        const std::size_t from = std::min(count, i * share);
        const std::size_t to = std::min(count, from + share);
        try {
            part(from, to);
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.failure) {
                s.failure = std::current_exception();
            }
        }
    };
    for (std::size_t i = 1; i < parts; ++i) {
        // A thread that starts after every range was taken touches only
        // `shared`, which it keeps alive: the caller may have returned.
        std::function<void()> task = [shared, run, parts] {
            takeOver(&kHandedOn);
            const std::size_t i = shared->next.fetch_add(1);
            if (i >= parts) {
                return;
            }
            run(*shared, i);
            shared->done.one();
        };
        // Marked once the task is made: its own copy of its captures is
        // among what the pool's thread reads, before it can read any.
        handOver(&kHandedOn);
        pool.start(std::move(task));
    }
    std::size_t mine = 0;
    for (std::size_t i = shared->next.fetch_add(1); i < parts; i = shared->next.fetch_add(1)) {
        run(*shared, i);
        ++mine;
    }
    shared->done.waitFor(static_cast<int>(parts - mine));
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->failure) {
        std::rethrow_exception(shared->failure);
    }
}

}  // namespace util
