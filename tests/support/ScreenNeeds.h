#pragma once

// What a real-window test needs from the machine (an X server of its own,
// xdotool). On a developer's machine a missing tool skips the test with its
// reason; in CI (CI=true) it fails, so a machine without the packages of
// scripts/setup cannot pass these tests without running them.

#include <gtest/gtest.h>

#include <QtGlobal>

namespace vntest {

/// True in a CI run (the environment's CI is "true" or "1").
inline bool inCi() {
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

}  // namespace vntest

/// Ends the test because the machine lacks something it needs: a skip, or a
/// failure in CI. Stream the reason into it: `VN_SCREEN_MISSING() << why;`
#define VN_SCREEN_MISSING()                                                             \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, vntest::inCi() ? "Missing in CI" : "", \
                             vntest::inCi() ? ::testing::TestPartResult::kFatalFailure  \
                                            : ::testing::TestPartResult::kSkip)
