#include "cache/LoneCacheBase.h"

#include <utility>

namespace cache {

LoneCacheBase::LoneCacheBase(QString name, int timeoutMs, bool autoFree)
    : freeTimer_(this), name_(std::move(name)), timeout_(timeoutMs), autoFree_(autoFree) {
    if (autoFree_) {
        freeTimer_.setInterval(timeout_);
    }
}

int LoneCacheBase::remainingLife() const {
    if (!autoFree_ || !freeTimer_.isActive()) {
        return -1;
    }
    return freeTimer_.remainingTime();
}

void LoneCacheBase::restartFreeTimer() {
    if (autoFree_) {
        // Unique: a value set many times must be freed once, not once per set.
        connect(&freeTimer_, &QTimer::timeout, this, &LoneCacheBase::free, Qt::UniqueConnection);
        freeTimer_.start();
    }
    age_.start();
}

void LoneCacheBase::free() {
    if (autoFree_) {
        // Nothing is left to free until the next set, which connects and
        // starts the timer again; an idle timer would only wake the thread.
        freeTimer_.disconnect();
        freeTimer_.stop();
    }
    free_();
}

}  // namespace cache
