/*
 * Tests a cache for a single value that a producer function computes. The value is held from
 * construction on, is given up by a timer, by free() or by freeIfTimedOut(), and is computed again
 * at the next read. Many tests count the producer's calls to tell a held value from a new one. The
 * timer fires only while an event loop runs, so the tests wait with spinUntil and spinFor instead
 * of sleeping.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <QSize>
#include <functional>
#include <stdexcept>

#include "EventLoopHelpers.h"
#include "QtPrinters.h"
#include "cache/LoneCache.h"

namespace {

using cache::LoneCache;

// Time-outs are a few hundred milliseconds; checks that depend on the free
// timer read its remaining time rather than wall-clock guesses.
TEST(LoneCacheTest, AutoFreeHoldsAtOnceAndFreesAfterItsLife) {
    int calls = 0;
    LoneCache<QString> cache([&calls] { return QStringLiteral("v%1").arg(++calls); }, "T", 200,
                             true);
    QElapsedTimer clock;
    clock.start();
    // The constructor has already called the producer, before any read.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cache.isHeld());
    const QString* first = &cache.value();
    EXPECT_EQ(*first, "v1");
    EXPECT_EQ(&cache.value(), first);  // same object, producer not called
    EXPECT_EQ(calls, 1);

    ASSERT_TRUE(vntest::spinUntil([&] { return !cache.isHeld(); }));
    EXPECT_GE(clock.elapsed(), 180);  // Qt's coarse timers may fire 5% early
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.value(), "v2");  // recomputed on read
    EXPECT_EQ(calls, 2);
    EXPECT_GT(cache.remainingLife(), 100);  // a new life started
}

// With a life of 400 the remaining time is about 400 at the start, about 250 after the wait of
// 150, and about 400 again after setValue(7); the margins of 100 lie well inside these steps.
TEST(LoneCacheTest, SetValueExtendsTheLifeButReadingDoesNot) {
    LoneCache<int> cache([] { return 1; }, "T", 400, true);
    const int atStart = cache.remainingLife();
    EXPECT_GT(atStart, 300);
    vntest::spinFor(150);
    (void)cache.value();
    const int afterRead = cache.remainingLife();
    EXPECT_LT(afterRead, atStart - 100);  // reading left the timer alone
    cache.setValue(7);
    EXPECT_GT(cache.remainingLife(), afterRead + 100);  // setting restarted it
    EXPECT_EQ(cache.value(), 7);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(vntest::spinUntil([&] { return !cache.isHeld(); }));
    // The clock starts a little after setValue() and a coarse timer may fire early; 330 leaves
    // room for both below the full 400.
    EXPECT_GE(clock.elapsed(), 330);
}

TEST(LoneCacheTest, ManySetsFreeOnceAndTheFreedTimerStaysIdle) {
    int calls = 0;
    LoneCache<int> cache([&calls] { return ++calls; }, "T", 50, true);
    for (int i = 0; i < 5; ++i) {
        cache.setValue(i);
    }
    ASSERT_TRUE(vntest::spinUntil([&] { return !cache.isHeld(); }));
    // -1 stands for no running timer.
    EXPECT_EQ(cache.remainingLife(), -1);
    // More than two lives of 50 pass here, so a timer that kept repeating or refilled the cache
    // would show.
    vntest::spinFor(120);
    EXPECT_FALSE(cache.isHeld());  // nobody recomputed it behind our back
    // setValue() stores without calling the producer; the one call is the constructor's, which is
    // why the read below gives 2.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.value(), 2);
    EXPECT_GT(cache.remainingLife(), 0);  // armed again by the new value
}

TEST(LoneCacheTest, WithoutAutoFreeOnlyFreeIfTimedOutExpires) {
    int calls = 0;
    LoneCache<int> cache([&calls] { return ++calls; }, "T", 100, false);
    // The life of 100 has not passed yet, so nothing is freed. After the wait of 150 the same call
    // frees the value, and the read that follows starts a new life, so the last call answers false
    // again.
    EXPECT_FALSE(cache.freeIfTimedOut());
    EXPECT_EQ(cache.remainingLife(), -1);
    vntest::spinFor(150);
    EXPECT_TRUE(cache.isHeld());  // no timer frees it
    EXPECT_TRUE(cache.freeIfTimedOut());
    EXPECT_FALSE(cache.isHeld());
    EXPECT_EQ(cache.value(), 2);
    EXPECT_FALSE(cache.freeIfTimedOut());
}

TEST(LoneCacheTest, TimeoutZeroWithoutAutoFreeKeepsTheValue) {
    // The image-size look-up: one cache per path, computed once.
    QMap<QString, int> producerCalls;
    QMap<QString, std::shared_ptr<LoneCache<QSize>>> sizes;
    const auto sizeOf = [&](const QString& path) {
        if (!sizes.contains(path)) {
            // The cache keeps its producer beyond this call of sizeOf, so `path` is captured by
            // value; a captured reference would dangle.
            sizes.insert(path, std::make_shared<LoneCache<QSize>>(
                                   [&producerCalls, path] {
                                       ++producerCalls[path];
                                       return QSize(path.size(), 1);
                                   },
                                   QStringLiteral("ImageSize:%1").arg(path), 0, false));
        }
        return sizes.value(path)->value();
    };
    for (int i = 0; i < 3; ++i) {
        // The width is the length of the path, 6 and 7 here, so a mix-up of the two caches would
        // be seen.
        EXPECT_EQ(sizeOf("/a.exr"), QSize(6, 1));
        EXPECT_EQ(sizeOf("/bb.exr"), QSize(7, 1));
    }
    vntest::spinFor(20);
    EXPECT_EQ(sizeOf("/a.exr"), QSize(6, 1));
    EXPECT_EQ(producerCalls.value("/a.exr"), 1);
    EXPECT_EQ(producerCalls.value("/bb.exr"), 1);
}

TEST(LoneCacheTest, ExplicitFreeAndValuesSharedBeyondIt) {
    int calls = 0;
    LoneCache<QString> cache([&calls] { return QString::number(++calls); }, "T", 10000, true);
    // peek() shares ownership of the value, so free() gives up the cache's share and not the
    // string itself.
    const std::shared_ptr<QString> shared = cache.peek();
    cache.free();
    EXPECT_FALSE(cache.isHeld());
    EXPECT_EQ(*shared, "1");  // the old value lives on where it is shared
    EXPECT_EQ(cache.value(), "2");
    EXPECT_EQ(cache.name(), "T");
}

TEST(LoneCacheTest, ProducerFailures) {
    // The first value is computed in the constructor, so an empty or throwing producer fails there
    // and no cache comes into being.
    EXPECT_THROW(LoneCache<int>(std::function<int()>(), "T", 10, true), std::bad_function_call);
    EXPECT_THROW(LoneCache<int>([]() -> int { throw std::runtime_error("x"); }, "T", 10, true),
                 std::runtime_error);

    bool fail = false;
    LoneCache<int> cache(
        [&fail] {
            if (fail) {
                throw std::runtime_error("later");
            }
            return 1;
        },
        "T", 10000, true);
    cache.free();
    // Set after construction, because the constructor's own call of the producer has to succeed.
    fail = true;
    EXPECT_THROW(cache.value(), std::runtime_error);
    EXPECT_FALSE(cache.isHeld());  // left as it was: freed
    // The failure is not remembered: the next read calls the producer again and gets 1.
    fail = false;
    EXPECT_EQ(cache.value(), 1);
}

}  // namespace
