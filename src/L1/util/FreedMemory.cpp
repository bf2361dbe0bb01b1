#include "util/FreedMemory.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <atomic>

namespace util {

namespace {
std::atomic<bool> pending{false};
}  // namespace

void FreedMemory::keepAtStart() {
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReloadWorth));
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_ARENA_MAX, 2);
}

std::size_t FreedMemory::held() {
    // Over every arena, the threads' ones included.
    const struct mallinfo2 info = ::mallinfo2();
    return info.fordblks;
}

std::size_t FreedMemory::giveBackBeyond(std::size_t keep) {
    const std::size_t free = held();
    if (free <= keep) {
        return 0;
    }
    ::malloc_trim(0);
    return free;
}

void FreedMemory::giveBackSoon() {
    if (pending.exchange(true)) {
        return;
    }
    auto run = [] {
        QThreadPool::globalInstance()->start([] {
            pending.store(false);
            giveBackBeyond();
        });
    };
    // After the event that asked: what it drops is freed by then.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QTimer::singleShot(0, app, run);
    } else {
        run();
    }
}

}  // namespace util
