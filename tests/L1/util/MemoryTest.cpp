/*
 * Checks that util::newPtr builds a shared object from the arguments it is given and turns a
 * std::bad_alloc into a fatal exception::VornUIError.
 */
#include <gtest/gtest.h>

#include <new>

#include "QtPrinters.h"
#include "exception/VornUIError.h"
#include "util/Memory.h"

namespace {

struct Pair {
    Pair(int a_, QString b_) : a(a_), b(std::move(b_)) {}
    int a;
    QString b;
};

// Throwing from the constructor reproduces a failed allocation without using up memory.
struct Hungry {
    Hungry() { throw std::bad_alloc(); }
};

TEST(NewPtrTest, MakesASharedObjectFromTheArguments) {
    const auto pair = util::newPtr<Pair>(3, QStringLiteral("x"));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->a, 3);
    EXPECT_EQ(pair->b, "x");
    EXPECT_EQ(pair.use_count(), 1);
}

TEST(NewPtrTest, AllocationFailureBecomesTheProgramsError) {
    try {
        util::newPtr<Hungry>();
        FAIL() << "no throw";
    } catch (const exception::VornUIError& error) {
        EXPECT_STREQ(error.what(), "Could not allocate memory.");
        EXPECT_TRUE(error.isFatal());
    }
}

}  // namespace
