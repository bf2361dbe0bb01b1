// Items handed from worker threads to a receiver's thread in batches: none
// lost, none twice, in each thread's order, at most one delivery queued at a
// time, and nothing delivered once the receiver or the hand-over is gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoopHelpers.h"
#include "util/BatchedHandOver.h"

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 500;

int itemOf(int thread, int i) {
    return thread * kPerThread + i;
}

/// A receiver on this thread, its hand-over, and what reached it.
struct Receiving {
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    std::vector<QVector<int>> deliveries;
    std::vector<quint64> postedWhenDelivered;
    int received = 0;
    bool offThread = false;
    std::unique_ptr<util::BatchedHandOver<int>> handOver;

    Receiving() {
        handOver = std::make_unique<util::BatchedHandOver<int>>(
            receiver.get(), [this](QVector<int>&& batch) {
                offThread = offThread || QThread::currentThread() != receiver->thread();
                received += batch.size();
                deliveries.push_back(std::move(batch));
                postedWhenDelivered.push_back(handOver->posted());
            });
    }

    /// kThreads workers add kPerThread items each, some of them pausing
    /// between adds; returns once they are started.
    std::vector<std::thread> startAdding(int pauseEvery = 0) {
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([this, t, pauseEvery] {
                for (int i = 0; i < kPerThread; ++i) {
                    handOver->add(itemOf(t, i));
                    if (pauseEvery > 0 && i % pauseEvery == 0) {
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                }
            });
        }
        return workers;
    }
};

void joinAll(std::vector<std::thread>& workers) {
    for (auto& worker : workers) {
        worker.join();
    }
}

TEST(BatchedHandOverTest, ArrivalsFromThreadsComeInFewBatchesNoneLostNoneTwice) {
    const struct {
        const char* what;
        bool spinWhileAdding;
    } cases[] = {
        {"the receiver busy while the workers add", false},
        {"the receiver's loop running while they add", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Receiving r;
        std::vector<std::thread> workers = r.startAdding(c.spinWhileAdding ? 25 : 0);
        if (c.spinWhileAdding) {
            ASSERT_TRUE(
                vntest::spinUntil([&] { return r.received == kThreads * kPerThread; }, 20000));
            joinAll(workers);
        } else {
            joinAll(workers);
            ASSERT_TRUE(vntest::spinUntil([&] { return r.received == kThreads * kPerThread; }));
            // Everything waited for one turn of the loop: one delivery.
            EXPECT_EQ(r.deliveries.size(), 1u);
        }
        vntest::spinFor(20);
        EXPECT_FALSE(r.offThread) << "delivered on a worker's thread";
        EXPECT_EQ(r.received, kThreads * kPerThread);
        EXPECT_LT(r.deliveries.size(), size_t(kThreads * kPerThread));
        EXPECT_EQ(r.handOver->posted(), r.deliveries.size()) << "a posted delivery got nothing";
        // Each item once, each thread's in the order it added them.
        std::vector<int> seen(kThreads * kPerThread, 0);
        std::vector<int> next(kThreads, 0);
        for (const QVector<int>& batch : r.deliveries) {
            EXPECT_FALSE(batch.isEmpty());
            for (const int item : batch) {
                ++seen[size_t(item)];
                const int thread = item / kPerThread;
                EXPECT_EQ(item % kPerThread, next[size_t(thread)]) << "thread " << thread;
                next[size_t(thread)] = item % kPerThread + 1;
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kThreads * kPerThread);
        // At most one delivery queued at a time: by the time a batch is
        // handled, at most the one posted after it was taken is waiting.
        for (size_t i = 0; i < r.postedWhenDelivered.size(); ++i) {
            EXPECT_LE(r.postedWhenDelivered[i], i + 2) << "delivery " << i;
        }
    }
}

TEST(BatchedHandOverTest, NothingReachesADestroyedReceiverOrComesFromADestroyedHandOver) {
    {
        SCOPED_TRACE("the receiver destroyed with a delivery waiting, workers still adding");
        Receiving r;
        std::atomic<bool> gone{false};
        int afterGone = 0;
        r.handOver = std::make_unique<util::BatchedHandOver<int>>(
            r.receiver.get(), [&](QVector<int>&&) { afterGone += gone ? 1 : 0; });
        std::vector<std::thread> workers = r.startAdding(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        gone = true;
        r.receiver.reset();
        joinAll(workers);
        r.handOver->add(-1);
        vntest::spinFor(30);
        EXPECT_EQ(afterGone, 0);
    }
    {
        SCOPED_TRACE("the hand-over destroyed with a delivery waiting");
        Receiving r;
        std::vector<std::thread> workers = r.startAdding();
        joinAll(workers);
        EXPECT_EQ(r.handOver->posted(), 1u);
        r.handOver.reset();
        vntest::spinFor(30);
        EXPECT_TRUE(r.deliveries.empty());
    }
}

}  // namespace
