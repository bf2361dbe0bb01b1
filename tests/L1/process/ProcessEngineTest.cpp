/*
 * Checks how ProcessEngine spreads runnables over thread pools that are looked up by name. The
 * tests that run something hand small counting tasks to processTask, wait on the pool they get
 * from pool(), and then compare the counts. The counters are atomics on the test's stack that the
 * tasks reach by reference, so a pool has to be idle before its test returns. Pools outlive the
 * test that caused them, which is why each test works under names of its own.
 */
#include <gtest/gtest.h>

#include <QRunnable>
#include <QThread>
#include <atomic>
#include <functional>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "exception/AssertionFailureError.h"
#include "process/ProcessEngine.h"
#include "util/UsableCores.h"

namespace {

using process::ProcessEngine;

// Runs a function on a pool thread. A QThreadPool deletes a QRunnable after run() by default
// (autoDelete), and the destructor counts that, so a test can tell a task that was dropped from
// one that is still queued.
class Task : public QRunnable {
public:
    explicit Task(std::function<void()> body, std::atomic<int>* deleted = nullptr)
        : body_(std::move(body)), deleted_(deleted) {}
    ~Task() override {
        if (deleted_) {
            ++*deleted_;
        }
    }
    void run() override { body_(); }

private:
    std::function<void()> body_;
    std::atomic<int>* deleted_;
};

TEST(ProcessEngineTest, OnePoolPerNameMadeOnFirstUse) {
    // Names of this round's own: the pools an earlier round made in this
    // process are still there.
    static int round = 0;
    ++round;
    const QString a = QStringLiteral("a%1_ImageReadPool").arg(round);
    const QString b = QStringLiteral("b%1_ImageReadPool").arg(round);
    std::atomic<int> ran{0};
    ProcessEngine::processTask(a, new Task([&ran] { ++ran; }));
    const auto poolA = ProcessEngine::pool(a);
    ASSERT_NE(poolA, nullptr);
    ProcessEngine::processTask(a, new Task([&ran] { ++ran; }));
    EXPECT_EQ(ProcessEngine::pool(a), poolA);
    EXPECT_EQ(ProcessEngine::pool(b), nullptr);
    ProcessEngine::processTask(b, new Task([&ran] { ++ran; }));
    EXPECT_NE(ProcessEngine::pool(b), nullptr);
    EXPECT_NE(ProcessEngine::pool(b), poolA);
    EXPECT_TRUE(ProcessEngine::poolNames().contains(a));
    EXPECT_TRUE(ProcessEngine::poolNames().contains(b));
    EXPECT_EQ(poolA->maxThreadCount(), util::usableCores());
    EXPECT_EQ(poolA->expiryTimeout(), 30000);
    // Three tasks were handed in, two to a and one to b; both pools must run dry before ran is
    // compared with 3.
    ProcessEngine::pool(a)->waitForDone(5000);
    ProcessEngine::pool(b)->waitForDone(5000);
    EXPECT_EQ(ran.load(), 3);
    EXPECT_NO_THROW(ProcessEngine::me()->testInvariants(__FILE__, __LINE__));
}

TEST(ProcessEngineTest, AtMostOneTaskPerUsableProcessorAtOnce) {
    const QString name = "concurrency";
    const int processors = util::usableCores();
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> ran{0};
    // Three tasks per thread keep a queue behind the running ones: with 4 usable cores, 12 tasks
    // compete for 4 threads.
    for (int i = 0; i < processors * 3; ++i) {
        ProcessEngine::processTask(
            name, new Task([&] {
                const int now = ++running;
                int seen = peak.load();
                // Raises peak to now without losing a higher value from another thread. If seen is
                // 2, now is 3 and someone stored 4 meanwhile, the exchange fails, seen becomes 4
                // and the loop ends.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                // The pause makes tasks overlap, so a pool that ran too many at once would show it
                // in peak.
                QThread::msleep(5);
                --running;
                ++ran;
            }));
    }
    ASSERT_TRUE(ProcessEngine::pool(name)->waitForDone(10000));
    EXPECT_EQ(ran.load(), processors * 3);
    EXPECT_LE(peak.load(), processors);
    EXPECT_GE(peak.load(), 1);
}

TEST(ProcessEngineTest, ClearTasksDropsQueuedTasksAndLetsRunningOnesFinish) {
    const QString name = "clearing";
    const int processors = util::usableCores();
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> deleted{0};
    for (int i = 0; i < processors; ++i) {
        ProcessEngine::processTask(name, new Task(
                                             [&] {
                                                 ++started;
                                                 while (!release.load()) {
                                                     QThread::msleep(1);
                                                 }
                                                 ++finished;
                                             },
                                             &deleted));
    }
    // All blockers must be running first; one still queued would be dropped by clearTasks and
    // spoil the counts.
    ASSERT_TRUE(vntest::spinUntil([&] { return started.load() == processors; }));
    std::atomic<int> queuedRan{0};
    for (int i = 0; i < 3; ++i) {
        ProcessEngine::processTask(name, new Task([&queuedRan] { ++queuedRan; }, &deleted));
    }
    ProcessEngine::clearTasks(name);
    // Read before release is set, since finished blockers are deleted too and would raise the
    // count.
    EXPECT_EQ(deleted.load(), 3);  // the queued ones, deleted unrun
    release = true;
    ASSERT_TRUE(ProcessEngine::pool(name)->waitForDone(10000));
    EXPECT_EQ(finished.load(), processors);
    EXPECT_EQ(queuedRan.load(), 0);
    EXPECT_EQ(deleted.load(), 3 + processors);
}

TEST(ProcessEngineTest, ClearTasksOnAnUnknownNameMakesNoPool) {
    ProcessEngine::clearTasks("never-used");
    EXPECT_EQ(ProcessEngine::pool("never-used"), nullptr);
    EXPECT_FALSE(ProcessEngine::poolNames().contains("never-used"));
}

TEST(ProcessEngineTest, NullTaskIsRefusedBeforeAPoolIsMade) {
    vntest::QuietStdout quiet;
    try {
        ProcessEngine::processTask("null-task", nullptr);
        FAIL() << "no throw";
    } catch (const exception::AssertionFailureError& error) {
        EXPECT_EQ(error.furtherInformation(), "Internal task is invalid");
    }
    // The task is checked before the name is used, so a refused one leaves no pool behind.
    EXPECT_EQ(ProcessEngine::pool("null-task"), nullptr);
}

}  // namespace
