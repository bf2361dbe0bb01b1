#pragma once

// Marks a hand-over from one thread to another that goes through Qt (a
// thread pool's queue, a queued signal, a blocking queued call) for
// ThreadSanitizer. Qt is not built with the tool and orders these hand-overs
// with locks the tool cannot see, so what the giving thread wrote before it
// called Qt looks unordered with what the taking thread reads afterwards.
// handOver(key) on the giving side just before the call into Qt, and
// takeOver(key) on the taking side before it reads: the tool then orders
// the two, and still checks everything else the threads share. Both are
// empty outside ThreadSanitizer builds.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace util {

inline void handOver(const void* key) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(key));
#else
    (void)key;
#endif
}

inline void takeOver(const void* key) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(key));
#else
    (void)key;
#endif
}

}  // namespace util
