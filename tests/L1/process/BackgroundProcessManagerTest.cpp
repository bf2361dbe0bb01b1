/*
 * Tests the process-wide manager of repeating jobs, each known by a category and a name. Jobs run
 * only while the event loop turns, so the tests turn it themselves and count the runs in local
 * variables that the jobs capture by reference. The manager outlives each test, so a job has to be
 * replaced through silence() before those variables go out of scope.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <functional>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "process/BackgroundProcessManager.h"

namespace {

using process::BackgroundProcessManager;

// Each test files its jobs under categories of its own; jobs cannot be
// removed, so they are replaced by no-ops at the end.
void silence(const QString& category, const QString& name) {
    // The function captures nothing, so it may still run after the test has ended, and the long
    // interval keeps that rare.
    BackgroundProcessManager::addBackgroundProcess(
        category, name, [] {}, 100000);
}

TEST(BackgroundProcessManagerTest, FirstRunComesOneIntervalLater) {
    int runs = 0;
    BackgroundProcessManager::addBackgroundProcess(
        "T1", "x", [&runs] { ++runs; }, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);  // not at once
    ASSERT_TRUE(vntest::spinUntil([&] { return runs >= 2; }));
    EXPECT_EQ(BackgroundProcessManager::me()->interval("T1", "x"), 50);
    silence("T1", "x");
}

TEST(BackgroundProcessManagerTest, ReplacingAJobStopsTheOldOne) {
    // A category of this round's own: an earlier round's job of this name
    // is still registered (silenced) in this process.
    static int round = 0;
    const QString t2 = QStringLiteral("T2-%1").arg(++round);
    int f = 0;
    int g = 0;
    const int before = BackgroundProcessManager::me()->count();
    BackgroundProcessManager::addBackgroundProcess(
        t2, "x", [&f] { ++f; }, 20);
    ASSERT_TRUE(vntest::spinUntil([&] { return f >= 1; }));
    BackgroundProcessManager::addBackgroundProcess(
        t2, "x", [&g] { ++g; }, 10);
    // The loop doesn't turn between the replacement and this line, so the old job can't add a run
    // unnoticed.
    const int fAtReplace = f;
    ASSERT_TRUE(vntest::spinUntil([&] { return g >= 3; }));
    // Longer than two of the old job's intervals of 20, so a timer still alive would show.
    vntest::spinFor(50);
    EXPECT_EQ(f, fAtReplace);  // f never runs again
    EXPECT_EQ(BackgroundProcessManager::me()->interval(t2, "x"), 10);
    // One more than before, not two: the replacement took over the entry of the old job.
    EXPECT_EQ(BackgroundProcessManager::me()->count(), before + 1);
    silence(t2, "x");
}

TEST(BackgroundProcessManagerTest, SameNameInOtherCategoriesIsIndependent) {
    int a = 0;
    int b = 0;
    BackgroundProcessManager::addBackgroundProcess(
        "T3a", "x", [&a] { ++a; }, 10);
    BackgroundProcessManager::addBackgroundProcess(
        "T3b", "x", [&b] { ++b; }, 10);
    ASSERT_TRUE(vntest::spinUntil([&] { return a >= 2 && b >= 2; }));
    silence("T3a", "x");
    // Two further runs from here show that silencing "x" in T3a left the "x" of T3b running.
    const int bAt = b;
    ASSERT_TRUE(vntest::spinUntil([&] { return b >= bAt + 2; }));
    silence("T3b", "x");
}

TEST(BackgroundProcessManagerTest, AJobMayReplaceItselfWhileRunning) {
    int first = 0;
    int second = 0;
    BackgroundProcessManager::addBackgroundProcess(
        "T4", "x",
        [&] {
            ++first;
            // The running function must stay alive past its own replacement.
            BackgroundProcessManager::addBackgroundProcess(
                "T4", "x", [&second] { ++second; }, 10);
            ++first;
        },
        10);
    ASSERT_TRUE(vntest::spinUntil([&] { return second >= 2; }));
    // One run with two increments, one on each side of the replacement; a higher number would mean
    // the old job ran again.
    EXPECT_EQ(first, 2);
    silence("T4", "x");
}

TEST(BackgroundProcessManagerTest, ZeroIntervalRunsAtEveryTurnOfTheLoop) {
    int runs = 0;
    BackgroundProcessManager::addBackgroundProcess(
        "T5", "x", [&runs] { ++runs; }, 0);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    // Half of the twenty turns is enough, which leaves room for turns that don't run the job.
    EXPECT_GE(runs, 10);
    silence("T5", "x");
}

TEST(BackgroundProcessManagerTest, JobsRunOnTheManagersThread) {
    QThread* ranOn = nullptr;
    BackgroundProcessManager::addBackgroundProcess(
        "T6", "x", [&ranOn] { ranOn = QThread::currentThread(); }, 5);
    ASSERT_TRUE(vntest::spinUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, BackgroundProcessManager::me()->thread());
    EXPECT_EQ(ranOn, QThread::currentThread());
    silence("T6", "x");
}

TEST(BackgroundProcessManagerTest, UnknownJobHasNoInterval) {
    // Zero is a valid interval, so an unknown job has to be told by a negative one.
    EXPECT_EQ(BackgroundProcessManager::me()->interval("nope", "x"), -1);
}

}  // namespace
