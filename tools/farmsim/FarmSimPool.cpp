#include "farmsim/FarmSimPool.h"

#include <errno.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/VnCompress.h"

namespace {

// The event of the stop signal; a port's event is its index plus one.
const std::uint64_t kStopEvent = 0;

// Where released() finds whether its thread already counts as waiting.
thread_local bool* tCounted = nullptr;

}  // namespace

bool FarmSimPool::start(const std::vector<int>& fds, Ready ready, int maxThreads,
                        std::string& error) {
    stop();
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ok = epoll_ >= 0 && wake_ >= 0;
    if (ok) {
        // Level-triggered and never rearmed: once written, the stop signal
        // wakes every waiting thread.
        struct epoll_event ev {};
        ev.events = EPOLLIN;
        ev.data.u64 = kStopEvent;
        ok = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) == 0;
    }
    for (size_t i = 0; ok && i < fds.size(); ++i) {
        // One thread at a time per port: it rearms the port once it has
        // taken its connection or datagram.
        struct epoll_event ev {};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.u64 = i + 1;
        ok = ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fds[i], &ev) == 0;
    }
    if (!ok) {
        error = std::string("cannot wait on the ports: ") + std::strerror(errno);
        if (epoll_ >= 0) {
            ::close(epoll_);
        }
        if (wake_ >= 0) {
            ::close(wake_);
        }
        epoll_ = wake_ = -1;
        return false;
    }
    fds_ = fds;
    ready_ = std::move(ready);
    maxThreads_ = maxThreads > 1 ? maxThreads : 1;
    stopping_ = false;
    waiting_ = 0;
    std::lock_guard<std::mutex> guard(mutex_);
    try {
        ++waiting_;
        threads_.emplace_back([this] { run(true); });
    } catch (const std::exception& e) {
        --waiting_;
        error = std::string("no serving thread: ") + e.what();
        return false;
    }
    return true;
}

void FarmSimPool::rearm(int port) {
    if (port < 0 || port >= static_cast<int>(fds_.size())) {
        return;
    }
    struct epoll_event ev {};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = static_cast<std::uint64_t>(port) + 1;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fds_[static_cast<size_t>(port)], &ev);
}

void FarmSimPool::released() {
    if (tCounted != nullptr && !*tCounted) {
        *tCounted = true;
        ++waiting_;
    }
}

void FarmSimPool::grow() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_ || static_cast<int>(threads_.size()) >= maxThreads_) {
        return;
    }
    try {
        // Counted as waiting from now on: a thread that takes a port
        // before this one is up must not start yet another.
        ++waiting_;
        threads_.emplace_back([this] { run(true); });
    } catch (const std::exception& e) {
        --waiting_;
        // The threads there are go on serving.
        std::fprintf(stderr, "farmsim: no serving thread: %s\n", e.what());
    }
}

void FarmSimPool::run(bool counted) {
    VnCompress::fastLargeInputs(kFastFrameBytes, kFastFrameLevel);
    tCounted = &counted;
    for (;;) {
        if (!counted) {
            counted = true;
            ++waiting_;
        }
        struct epoll_event ev {};
        const int n = ::epoll_wait(epoll_, &ev, 1, -1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || ev.data.u64 == kStopEvent || stopping_) {
            break;
        }
        counted = false;
        if (waiting_.fetch_sub(1) == 1) {
            grow();  // this was the last thread waiting
        }
        ready_(static_cast<int>(ev.data.u64 - 1));
    }
    tCounted = nullptr;
}

void FarmSimPool::stop() {
    if (epoll_ < 0) {
        return;
    }
    stopping_ = true;
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        std::fprintf(stderr, "farmsim: cannot wake the serving threads: %s\n",
                     std::strerror(errno));
    }
    for (;;) {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            threads.swap(threads_);
        }
        if (threads.empty()) {
            break;
        }
        for (auto& t : threads) {
            t.join();
        }
    }
    ::close(epoll_);
    ::close(wake_);
    epoll_ = wake_ = -1;
    fds_.clear();
    ready_ = nullptr;
}
