// The constructors Python calls through the wrappers: an allocation that
// fails is the program's own error, which Python is told, not a
// std::bad_alloc that nothing on the way expects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>

#include "bridge/Argument.h"
#include "exception/VornUIError.h"
#include "plugin/integration/ArgumentWrapper.h"
#include "plugin/integration/Package.h"
#include "plugin/integration/PackageWrapper.h"

namespace {

// Non-throwing allocations still to succeed before one fails; below zero
// none fails.
std::atomic<int> gNothrowAllocationsBeforeFailure{-1};

}  // namespace

// The non-throwing form of the program: it fails when the test asks, and
// otherwise allocates as the throwing form does, so that the matching
// delete (also a sanitizer's) frees it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    int left = gNothrowAllocationsBeforeFailure.load();
    while (left >= 0 && !gNothrowAllocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    ::operator delete(pointer);
}

namespace {

struct Constructor {
    const char* name;
    std::function<QObject*()> make;
};

TEST(WrapperAllocation, AFailedAllocationIsTheProgramsErrorAndASuccessAnObject) {
    plugin::integration::ArgumentWrapper arguments;
    plugin::integration::PackageWrapper packages;
    const Constructor constructors[] = {
        {"new_Argument",
         [&]() -> QObject* {
             return arguments.new_Argument(QStringLiteral("Frames"), QStringLiteral("frames"),
                                           QVariantMap{{QStringLiteral("type"), "text"}});
         }},
        {"new_Package", [&]() -> QObject* { return packages.new_Package(); }},
    };
    for (const Constructor& c : constructors) {
        SCOPED_TRACE(c.name);
        gNothrowAllocationsBeforeFailure = 0;
        try {
            std::unique_ptr<QObject> made(c.make());
            gNothrowAllocationsBeforeFailure = -1;
            ADD_FAILURE() << "no error for a failed allocation";
        } catch (const exception::VornUIError& error) {
            gNothrowAllocationsBeforeFailure = -1;
            EXPECT_STREQ(error.what(), "Could not allocate memory.");
        } catch (const std::bad_alloc&) {
            gNothrowAllocationsBeforeFailure = -1;
            ADD_FAILURE() << "std::bad_alloc reached the caller";
        }
        std::unique_ptr<QObject> made(c.make());
        EXPECT_NE(made, nullptr);
    }
}

}  // namespace
