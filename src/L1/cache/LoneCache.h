#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "cache/LoneCacheBase.h"

namespace cache {

/// One value that its producer computes at construction and again on the
/// first read after it was freed. With auto-free on, the value is freed
/// `timeoutMs` after it was last set (reads do not extend its life);
/// without, freeIfTimedOut() frees it once it is older than the time-out.
///
/// Not guarded: the free timer lives in the creating thread, so setting and
/// reading belong on that thread unless the user guards the cache.
template <typename T>
class LoneCache : public LoneCacheBase {
public:
    /// Calls the producer at once; an empty producer throws
    /// std::bad_function_call and a throwing producer leaves no cache.
    LoneCache(std::function<T()> producer, QString name, int timeoutMs, bool autoFree)
        : LoneCacheBase(std::move(name), timeoutMs, autoFree), function_(std::move(producer)) {
        setValue(function_());
    }

    void setValue(T value) {
        value_ = std::make_shared<T>(std::move(value));
        restartFreeTimer();
    }

    /// The held value, computed again when freed. The reference stays valid
    /// until the value is next freed or replaced.
    const T& value() {
        if (!value_) {
            // The producer runs before anything changes, so its exception
            // leaves the cache freed.
            setValue(function_());
        }
        return *value_;
    }

    /// The held value shared, or null while freed; does not compute.
    std::shared_ptr<T> peek() const { return value_; }
    bool isHeld() const { return value_ != nullptr; }

    bool freeIfTimedOut() {
        if (age() > timeout()) {
            free();
            return true;
        }
        return false;
    }

protected:
    void free_() override { value_.reset(); }

private:
    std::shared_ptr<T> value_;
    std::function<T()> function_;
};

}  // namespace cache
