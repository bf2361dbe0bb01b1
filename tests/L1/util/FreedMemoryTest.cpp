// What the allocator keeps of freed memory: records freed below live ones
// stay with the allocator, and giveBackBeyond() returns them once more
// than the kept worth is held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

#include "util/FreedMemory.h"

namespace {

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Makes `bytes` of small blocks (below the allocator's mapping threshold,
// as records are), touches them and frees them again but for one made
// last, which lives on in `live` as later records do: the allocator keeps
// the freed ones below it.
void churn(std::size_t bytes, std::unique_ptr<char[]>& live) {
    constexpr std::size_t kBlock = 16 << 10;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t made = 0; made < bytes; made += kBlock) {
        blocks.emplace_back(new char[kBlock]);
        for (std::size_t i = 0; i < kBlock; i += 4096) {
            blocks.back()[i] = 1;
        }
    }
    live.reset(new char[64]);
    blocks.clear();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(FreedMemoryTest, WhatWasFreedIsGivenBackOnlyBeyondTheKeptWorth) {
    util::FreedMemory::keepAtStart();
    const std::size_t mib = 1 << 20;
    // Three quarters of the kept worth: freed, it stays with the allocator.
    const std::size_t churned = util::FreedMemory::kReloadWorth / 4 * 3;
    std::unique_ptr<char[]> live;
    churn(churned, live);
    const std::size_t held = util::FreedMemory::held();
    if (kOwnAllocator) {
        // The sanitizers bring their own allocator: glibc's holds nothing,
        // and asking it to give back is harmless and gives nothing.
        EXPECT_LT(held, 16 * mib);
        EXPECT_EQ(util::FreedMemory::giveBackBeyond(0), 0u);
        return;
    }
    ASSERT_GE(held, churned / 4 * 3) << "the allocator kept what was freed";
    // Within what is kept: nothing is given back.
    EXPECT_EQ(util::FreedMemory::giveBackBeyond(held + 64 * mib), 0u);
    EXPECT_GE(util::FreedMemory::held(), churned / 4 * 3);

    const long before = residentBytes();
    EXPECT_GE(util::FreedMemory::giveBackBeyond(16 * mib), churned / 4 * 3);
    const long after = residentBytes();
    EXPECT_LT(after, before - static_cast<long>(churned / 2)) << before << " -> " << after;
}

}  // namespace
