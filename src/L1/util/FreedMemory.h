#pragma once

#include <cstddef>

namespace util {

/// What the allocator keeps of the memory the program frees. A reload of a
/// big job list frees hundreds of megabytes of records and makes them again
/// at once, so the program keeps one reload's worth for the next one
/// (keepAtStart() at start-up). The allocator's bound holds per arena, and
/// records made and freed on many threads left an arena per thread holding
/// its share, gigabytes in all: the threads other than the main one now
/// share one arena, and giveBackBeyond() returns the free memory between
/// live blocks once the program holds more than that worth, so that the
/// resident size follows the live data.
class FreedMemory {
public:
    FreedMemory() = delete;

    /// One reload's worth of freed memory: 128 MiB. A reload hands each
    /// farm record over as it is read, so what it makes and drops at once
    /// is the program's rows, not the whole decoded reply beside them.
    static constexpr std::size_t kReloadWorth = std::size_t(128) << 20;

    /// Tells the allocator to keep up to kReloadWorth of freed memory at
    /// the top of each of its two arenas (the main thread's and the one the
    /// other threads share; blocks of 32 MiB and more still come and go as
    /// mappings). Call once, before any thread starts.
    static void keepAtStart();
    /// Bytes the allocator holds free, over all its arenas.
    static std::size_t held();
    /// When the allocator holds more than `keep` bytes free, gives the
    /// free memory of every arena back to the system (what lies at the top
    /// of the shared arena stays within its bound); returns the bytes held
    /// free before (0 when nothing was given back). Any thread.
    static std::size_t giveBackBeyond(std::size_t keep = kReloadWorth);
    /// giveBackBeyond() on a pool thread, after the caller's current event
    /// has freed what it drops; requests while one waits or runs are one.
    static void giveBackSoon();
};

}  // namespace util
