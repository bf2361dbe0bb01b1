/*
 * Checks runGuardedTask, which runs a task on a pool thread and hands its result to a callback on
 * the thread of a context object. The callback comes through that thread's event loop, so the
 * tests spin the loop until a result shows up. Semaphores hold a task back until the context is
 * gone or a newer request with the same tag has been made. This makes the order of events certain
 * instead of a matter of timing.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "EventLoopHelpers.h"
#include "RecordingLogger.h"
#include "logging/GuardedTask.h"

namespace {

using vntest::spinFor;
using vntest::spinUntil;

TEST(GuardedTaskTest, ResultReachesTheContextThread) {
    QObject context;
    QThread* taskThread = nullptr;
    QThread* doneThread = nullptr;
    int result = 0;
    logging::runGuardedTask(
        &context, QStringLiteral("sum"),
        [&] {
            taskThread = QThread::currentThread();
            return 40 + 2;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    ASSERT_TRUE(spinUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(taskThread, QThread::currentThread());
}

// The semaphore keeps the task from ending before the context is destroyed. The counters and the
// semaphore are declared outside the inner block because the task still uses them afterwards.
TEST(GuardedTaskTest, AContextDestroyedBeforeTheEndGetsNoCall) {
    QSemaphore release;
    std::atomic<bool> taskEnded{false};
    int doneCalls = 0;
    {
        QObject context;
        logging::runGuardedTask(
            &context, QString(),
            [&] {
                release.acquire();
                taskEnded = true;
            },
            [&] { ++doneCalls; });
    }  // the dock closes while its fetch runs
    release.release();
    ASSERT_TRUE(spinUntil([&] { return taskEnded.load(); }));
    // Gives a callback that was wrongly queued time to arrive; without this wait the zero below
    // would prove little.
    spinFor(50);
    EXPECT_EQ(doneCalls, 0);
}

TEST(GuardedTaskTest, ANewerRequestWithTheSameTagSupersedesTheOlder) {
    QObject context;
    QSemaphore release;
    std::atomic<int> ran{0};
    QVector<int> delivered;
    QVector<int> otherTag;
    // The first task holds the pool thread until the second was started.
    logging::runGuardedTask(
        &context, QStringLiteral("job"),
        [&] {
            release.acquire();
            ++ran;
            return 1;
        },
        [&](int v) { delivered.append(v); });
    // A different tag on the same context: this request must neither cancel the first job nor be
    // cancelled by the second.
    logging::runGuardedTask(
        &context, QStringLiteral("other"), [] { return 7; }, [&](int v) { otherTag.append(v); });
    logging::runGuardedTask(
        &context, QStringLiteral("job"),
        [&] {
            ++ran;
            return 2;
        },
        [&](int v) { delivered.append(v); });
    release.release();
    // The wait ends with the first delivery for the tag. The extra spin that follows would reveal
    // the older result 1 arriving late.
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1 && otherTag.size() == 1; }));
    spinFor(50);
    EXPECT_EQ(delivered, QVector<int>{2});
    EXPECT_EQ(otherTag, QVector<int>{7});
}

TEST(GuardedTaskTest, ASupersededTaskStillQueuedNeverRuns) {
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QObject context;
    QSemaphore release;
    std::atomic<int> queuedRuns{0};
    int result = 0;
    // Occupies the pool's only thread so that the next task waits queued.
    logging::runGuardedTask(
        &context, QStringLiteral("blocker"), [&] { release.acquire(); }, [] {}, {}, &pool);
    logging::runGuardedTask(
        &context, QStringLiteral("fetch"),
        [&] {
            ++queuedRuns;
            return 1;
        },
        [&](int v) { result = v; }, {}, &pool);
    // Made while the earlier fetch is still queued behind the blocker, so that one must be skipped
    // when the thread becomes free, not merely have its result dropped.
    logging::runGuardedTask(
        &context, QStringLiteral("fetch"), [] { return 2; }, [&](int v) { result = v; }, {}, &pool);
    release.release();
    ASSERT_TRUE(spinUntil([&] { return result != 0; }));
    // The pool has to be idle before queuedRuns is read and before the locals captured by
    // reference go out of scope.
    pool.waitForDone(5000);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(queuedRuns.load(), 0);
}

TEST(GuardedTaskTest, AThrowingTaskIsLoggedAndReachesFailed) {
    auto recorder = vntest::recorderFor(QStringLiteral("ERROR"));
    recorder->clear();
    QObject context;
    QString failure;
    bool doneCalled = false;
    // The task needs its explicit int return type: a body that only throws would be deduced as
    // void and would not match the callback taking an int.
    logging::runGuardedTask(
        &context, QStringLiteral("log"),
        []() -> int { throw std::runtime_error("supervisor went away"); },
        [&](int) { doneCalled = true; }, [&](const QString& message) { failure = message; });
    ASSERT_TRUE(spinUntil([&] { return !failure.isEmpty(); }));
    EXPECT_FALSE(doneCalled);
    EXPECT_EQ(failure, QStringLiteral("supervisor went away"));
    EXPECT_TRUE(recorder->messages().contains(
        QStringLiteral("Background task 'log' failed: supervisor went away")));
}

TEST(GuardedTaskTest, MoveOnlyResultsArriveWhole) {
    QObject context;
    std::unique_ptr<QString> received;
    // A unique_ptr cannot be copied, so the result has to be moved all the way from the task to
    // the callback for this to compile.
    logging::runGuardedTask(
        &context, QStringLiteral("text"), [] { return std::make_unique<QString>("frames"); },
        [&](std::unique_ptr<QString> text) { received = std::move(text); });
    ASSERT_TRUE(spinUntil([&] { return received != nullptr; }));
    EXPECT_EQ(*received, QStringLiteral("frames"));
}

}  // namespace
