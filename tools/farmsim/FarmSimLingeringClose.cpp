/*
 * Holds sockets in a queue, oldest first, and discards what their peers still send until each can
 * be closed. add() takes a socket in, the sweeps close the finished ones and requeue the others,
 * and clear() closes whatever is left. The atomic count_ follows the queue's length under the
 * mutex, so it can be read without the lock.
 */
#include "farmsim/FarmSimLingeringClose.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

FarmSimLingeringClose::FarmSimLingeringClose(int capacity, int lingerMs)
    : capacity_(capacity > 0 ? capacity : 1), lingerMs_(lingerMs > 0 ? lingerMs : 0) {}

FarmSimLingeringClose::~FarmSimLingeringClose() {
    clear();
}

bool FarmSimLingeringClose::drain(int fd) {
    char scrap[16384];
    // Bounded: a peer that keeps sending is read again on the next sweep.
    for (int i = 0; i < 64;) {
        const ssize_t r = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (r > 0) {
            // Only reads that bring data count: 64 of at most 16384 bytes, so one call drops up to
            // 1 MiB.
            ++i;
            continue;
        }
        if (r == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        // Nothing waiting gives false, so the socket stays; other errors count as closed.
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
    return false;
}

void FarmSimLingeringClose::closeNow(int fd) {
    // What came last is read first: unread bytes would turn the close into
    // a reset.
    drain(fd);
    ::close(fd);
}

void FarmSimLingeringClose::add(int fd) {
    if (fd < 0) {
        return;
    }
    const Entry entry{fd, Clock::now() + std::chrono::milliseconds(lingerMs_)};
    std::lock_guard<std::mutex> guard(mutex_);
    // capacity_ is at least 1, so the queue has a front whenever this loop runs.
    while (static_cast<int>(entries_.size()) >= capacity_) {
        closeNow(entries_.front().fd);
        entries_.pop_front();
    }
    entries_.push_back(entry);
    count_ = static_cast<int>(entries_.size());
}

void FarmSimLingeringClose::sweep() {
    if (count_ == 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;  // another thread is at it
    }
    const Clock::time_point now = Clock::now();
    if (now - lastSweep_ < std::chrono::milliseconds(kSweepMs)) {
        return;
    }
    sweepLocked(now);
}

void FarmSimLingeringClose::sweep(Clock::time_point now) {
    std::lock_guard<std::mutex> guard(mutex_);
    sweepLocked(now);
}

void FarmSimLingeringClose::sweepLocked(Clock::time_point now) {
    lastSweep_ = now;
    std::deque<Entry> kept;
    for (const Entry& e : entries_) {
        // drain() comes first so that an expired socket is also read before its close.
        if (drain(e.fd) || now >= e.deadline) {
            ::close(e.fd);
        } else {
            kept.push_back(e);
        }
    }
    entries_.swap(kept);
    count_ = static_cast<int>(entries_.size());
}

void FarmSimLingeringClose::clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Entry& e : entries_) {
        closeNow(e.fd);
    }
    entries_.clear();
    count_ = 0;
}
