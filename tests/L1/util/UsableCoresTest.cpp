// The processors a thread may run on, as taskset or a container's cpuset
// narrow them: each case restricts a thread of its own, never the test
// process's other threads.
#include <gtest/gtest.h>
#include <sched.h>

#include <QThread>
#include <QThreadPool>
#include <functional>
#include <thread>
#include <vector>

#include "util/UsableCores.h"

namespace {

std::vector<int> allowedProcessors() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> allowed;
    if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mask)) {
                allowed.push_back(cpu);
            }
        }
    }
    return allowed;
}

/// Runs `probe` on a new thread limited to `processors`; false when the
/// limit could not be set.
bool onThreadLimitedTo(const std::vector<int>& processors, const std::function<void()>& probe) {
    bool limited = false;
    std::thread worker([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (const int cpu : processors) {
            CPU_SET(cpu, &mask);
        }
        limited = ::sched_setaffinity(0, sizeof mask, &mask) == 0;
        if (limited) {
            probe();
        }
    });
    worker.join();
    return limited;
}

TEST(UsableCoresTest, CountsTheProcessorsTheThreadMayRunOnNotTheMachines) {
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    const int before = util::usableCores();
    EXPECT_EQ(before, int(allowed.size()));
    EXPECT_LE(before, QThread::idealThreadCount());

    const struct {
        const char* what;
        std::vector<int> processors;
    } cases[] = {
        {"one processor", {allowed.front()}},
        {"the last processor only", {allowed.back()}},
        {"two processors", {allowed.front(), allowed.back()}},
        {"every allowed processor", allowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> distinct = c.processors;
        if (distinct.size() == 2 && distinct[0] == distinct[1]) {
            distinct.pop_back();  // a single-processor machine
        }
        int counted = -1;
        ASSERT_TRUE(onThreadLimitedTo(distinct, [&] { counted = util::usableCores(); }));
        EXPECT_EQ(counted, int(distinct.size()));
    }
    // The limits were the threads' own.
    EXPECT_EQ(util::usableCores(), before);
}

TEST(UsableCoresTest, TheSharedPoolGetsOneThreadPerUsableProcessor) {
    QThreadPool* const shared = QThreadPool::globalInstance();
    const int kept = shared->maxThreadCount();
    const int one = allowedProcessors().front();
    ASSERT_TRUE(onThreadLimitedTo({one}, [] { util::sizeGlobalThreadPool(); }));
    EXPECT_EQ(shared->maxThreadCount(), 1);
    util::sizeGlobalThreadPool();
    EXPECT_EQ(shared->maxThreadCount(), util::usableCores());
    shared->setMaxThreadCount(kept);
}

}  // namespace
