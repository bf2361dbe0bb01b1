/*
 * Checks two ways to run work on the global thread pool. runLongTask returns only when the task
 * has ended, but keeps processing the caller's events meanwhile and calls the slow callback once
 * the threshold has passed. runBackgroundTask returns at once, and its done callback comes later
 * through the caller's event loop, carried by a DoneRunner that deletes itself. The callbacks run
 * on the calling thread, so their counters can be plain integers, while flags shared with a
 * running task are atomic.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "QuietStdout.h"
#include "logging/LongTaskRunner.h"

namespace {

using vntest::spinUntil;

TEST(RunLongTaskTest, QuickTaskNeverCallsSlowAndDoneFollowsTheTask) {
    std::atomic<bool> taskDone{false};
    int slowCalls = 0;
    int doneCalls = 0;
    bool doneAfterTask = false;
    logging::runLongTask(
        3000,
        [&] {
            QThread::msleep(50);
            taskDone = true;
        },
        [&] { ++slowCalls; },
        [&] {
            ++doneCalls;
            // Records the order at the moment of the callback; reading the flag after the call
            // returned would not show that done came second.
            doneAfterTask = taskDone.load();
        });
    EXPECT_EQ(slowCalls, 0);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(doneAfterTask);
}

TEST(RunLongTaskTest, SlowTaskCallsSlowOnceAfterTheThreshold) {
    int slowCalls = 0;
    int doneCalls = 0;
    QElapsedTimer clock;
    // Started before the call, so the measured time can only be longer than the wait inside it,
    // and the lower bounds below hold on a slow machine too.
    clock.start();
    qint64 slowAt = -1;
    QThread* const caller = QThread::currentThread();
    QThread* slowThread = nullptr;
    QThread* doneThread = nullptr;
    logging::runLongTask(
        50, [] { QThread::msleep(300); },
        [&] {
            ++slowCalls;
            slowAt = clock.elapsed();
            slowThread = QThread::currentThread();
        },
        [&] {
            ++doneCalls;
            doneThread = QThread::currentThread();
        });
    EXPECT_EQ(slowCalls, 1);
    EXPECT_GE(slowAt, 50);  // no earlier than the threshold
    EXPECT_EQ(doneCalls, 1);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(slowThread, caller);
    EXPECT_EQ(doneThread, caller);
}

TEST(RunLongTaskTest, ThresholdZeroCallsSlowBeforeAnyEventIsProcessed) {
    bool eventSeen = false;
    // Starts as true so that the test also fails if the slow callback is never called.
    bool eventSeenAtSlow = true;
    QTimer::singleShot(0, [&] { eventSeen = true; });
    logging::runLongTask(
        0, [] { QThread::msleep(100); }, [&] { eventSeenAtSlow = eventSeen; });
    EXPECT_FALSE(eventSeenAtSlow);
    EXPECT_TRUE(eventSeen);  // events were processed while waiting
}

TEST(RunLongTaskTest, EventsOfTheCallingThreadRunWhileWaiting) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    logging::runLongTask(10000, [] { QThread::msleep(150); });
    // About 30 ticks would fit into 150 ms, but timers may be late on a busy machine, so one is
    // enough.
    EXPECT_GT(ticks, 0);
}

TEST(RunLongTaskTest, WaitsForATaskQueuedBehindABusyPool) {
    QThreadPool* const pool = QThreadPool::globalInstance();
    // The flags live apart from the stack: the pool's threads outlive the
    // cases of the binary, and a stack slot that an earlier case wrote
    // plainly would meet their atomic reads here without an order that the
    // thread checker can see through Qt's pool.
    static std::atomic<bool> release;
    static std::atomic<bool> ran;
    release = false;
    ran = false;
    // One blocker for each thread the pool may use, so the long task has to wait in the queue.
    const int busy = pool->maxThreadCount();
    for (int i = 0; i < busy; ++i) {
        pool->start([] {
            while (!release.load()) {
                QThread::msleep(1);
            }
        });
    }
    // The timer belongs to the calling thread and fires only if runLongTask processes events while
    // its task is still queued. If it did not, the blockers would never end and neither would the
    // call.
    QTimer::singleShot(100, [] { release = true; });
    logging::runLongTask(10000, [] { ran = true; });
    EXPECT_TRUE(ran.load());
    pool->waitForDone(5000);
}

// A pool task that runs a long task, with the pool at one thread (the pool
// of a one-core machine): the long task runs on that thread instead of
// waiting behind it for ever.
TEST(RunLongTaskTest, FromThePoolsOnlyThreadItRunsThereInsteadOfWaitingForItself) {
    QThreadPool* const pool = QThreadPool::globalInstance();
    const int before = pool->maxThreadCount();
    // Work left over from earlier tests must finish first, so that the pool really is down to one
    // thread when the task below starts.
    pool->waitForDone(5000);
    pool->setMaxThreadCount(1);
    // Static, because after a timeout the pool task would still be running and would write to
    // these flags when the test function has already returned.
    static std::atomic<bool> ran;
    static std::atomic<bool> done;
    static std::atomic<bool> sameThread;
    ran = false;
    done = false;
    sameThread = false;
    pool->start([] {
        QThread* const outer = QThread::currentThread();
        logging::runLongTask(
            10,
            [outer] {
                sameThread = QThread::currentThread() == outer;
                ran = true;
            },
            [] {}, [] { done = true; });
    });
    const bool finished = pool->waitForDone(10000);
    // Restored before the assertion, which leaves the test on failure and would otherwise keep the
    // whole process at one pool thread.
    pool->setMaxThreadCount(before);
    ASSERT_TRUE(finished) << "the pool's one thread waited for itself";
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(sameThread.load());
}

TEST(RunLongTaskTest, ThrowingTaskEndsTheWaitAndReachesTheCaller) {
    int doneCalls = 0;
    // The exception is thrown on a pool thread and has to be carried over to the caller with its
    // type intact. The done callback is for success only.
    EXPECT_THROW(logging::runLongTask(
                     10,
                     [] {
                         QThread::msleep(30);
                         throw std::runtime_error("no supervisor");
                     },
                     [] {}, [&] { ++doneCalls; }),
                 std::runtime_error);
    EXPECT_EQ(doneCalls, 0);
}

TEST(RunBackgroundTaskTest, ReturnsAtOnceAndCompletesOnTheCallingThread) {
    std::atomic<bool> release{false};
    std::atomic<bool> taskDone{false};
    QThread* taskThread = nullptr;
    QThread* doneThread = nullptr;
    int doneCalls = 0;
    logging::runBackgroundTask(
        [&] {
            taskThread = QThread::currentThread();
            // The task cannot end before the test releases it, which makes the check right after
            // the call certain rather than a race.
            while (!release.load()) {
                QThread::msleep(1);
            }
            taskDone = true;
        },
        [&] {
            ++doneCalls;
            doneThread = QThread::currentThread();
        });
    EXPECT_FALSE(taskDone.load());  // returned before the task could end
    release = true;
    ASSERT_TRUE(spinUntil([&] { return doneCalls > 0; }));
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(taskThread, QThread::currentThread());
    // The relay frees itself after its run.
    EXPECT_TRUE(spinUntil([] { return logging::_private::DoneRunner::liveCount() == 0; }));
}

TEST(RunBackgroundTaskTest, DoneWaitsForTheEventLoop) {
    int doneCalls = 0;
    logging::runBackgroundTask([] {}, [&] { ++doneCalls; });
    // Waiting for the pool blocks this thread without processing its events, so the task is over
    // but its completion is still in the queue.
    QThreadPool::globalInstance()->waitForDone(5000);
    EXPECT_EQ(doneCalls, 0);  // queued, not yet delivered
    ASSERT_TRUE(spinUntil([&] { return doneCalls > 0; }));
    EXPECT_EQ(doneCalls, 1);
}

TEST(RunBackgroundTaskTest, ThrowingTaskNeverCallsDoneAndLeaksNothing) {
    vntest::QuietStdout quiet;
    int doneCalls = 0;
    // The call has already returned when the task throws, so there is no caller to catch the
    // exception. It is printed as an error instead, and the runner has to be freed although done
    // is never called.
    logging::runBackgroundTask([] { throw std::runtime_error("lost"); }, [&] { ++doneCalls; });
    QThreadPool::globalInstance()->waitForDone(5000);
    EXPECT_TRUE(spinUntil([] { return logging::_private::DoneRunner::liveCount() == 0; }));
    EXPECT_EQ(doneCalls, 0);
    const std::string printed = quiet.take();
    EXPECT_NE(printed.find("ERROR: Background task failed: lost"), std::string::npos) << printed;
}

// The relay pair: a helper made on the task's thread hands the end over to
// the runner by its queued signal, which reaches the runner on its own
// thread after the helper is gone.
TEST(RunBackgroundTaskTest, TheHelpersSignalReachesTheRunnerOnItsThread) {
    logging::_private::TaskHelper alone;
    int emitted = 0;
    // Connected without a receiver object, so the function runs directly inside complete() and no
    // event loop is needed.
    QObject::connect(&alone, &logging::_private::TaskHelper::done, [&] { ++emitted; });
    alone.complete();
    EXPECT_EQ(emitted, 1);

    static std::atomic<QThread*> helperThread{nullptr};
    helperThread = nullptr;
    QThread* doneThread = nullptr;
    // Created with new and never deleted here, because the runner frees itself after its run.
    // Being made on this thread is what decides where its slot runs.
    auto* const runner =
        new logging::_private::DoneRunner([&] { doneThread = QThread::currentThread(); });
    QThreadPool::globalInstance()->start([runner] {
        logging::_private::TaskHelper helper;
        // The queued connection puts the call into the event queue of the runner's thread. The
        // helper can therefore be destroyed at the end of this function without the completion
        // being lost.
        QObject::connect(&helper, &logging::_private::TaskHelper::done, runner,
                         &logging::_private::DoneRunner::done, Qt::QueuedConnection);
        helperThread = helper.thread();
        helper.complete();
    });
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    EXPECT_EQ(doneThread, nullptr) << "delivered before the runner's thread took its events";
    ASSERT_TRUE(spinUntil([&] { return doneThread != nullptr; }));
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(helperThread.load(), QThread::currentThread());
    EXPECT_TRUE(spinUntil([] { return logging::_private::DoneRunner::liveCount() == 0; }));
}

TEST(RunBackgroundTaskTest, ManyTasksEachCompleteOnce) {
    std::vector<int> calls(20, 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        // The index is captured by value so that each callback counts in its own slot; a reference
        // would follow the loop variable, which is gone by the time the callbacks run.
        logging::runBackgroundTask([] { QThread::msleep(2); }, [&calls, i] { ++calls[i]; });
    }
    ASSERT_TRUE(spinUntil([&] {
        for (int c : calls) {
            if (c == 0) {
                return false;
            }
        }
        return true;
    }));
    // The wait ended when each slot had at least one call; one more pass over the events lets a
    // second call show up as a count of two.
    QCoreApplication::processEvents();
    for (int c : calls) {
        EXPECT_EQ(c, 1);
    }
    EXPECT_TRUE(spinUntil([] { return logging::_private::DoneRunner::liveCount() == 0; }));
}

}  // namespace
