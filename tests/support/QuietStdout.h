#pragma once

// Keeps the standard-output loggers' lines out of the test log. GoogleTest
// reports failures on standard output too, so whatever was captured is
// written to standard error when the test has failed.

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace vntest {

class QuietStdout {
public:
    QuietStdout() { testing::internal::CaptureStdout(); }
    ~QuietStdout() { release(); }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

    /// What was printed since the capture began; capturing goes on.
    std::string take() {
        std::string text = testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) {
            std::cerr << text;
        }
        testing::internal::CaptureStdout();
        return text;
    }

private:
    void release() {
        const std::string text = testing::internal::GetCapturedStdout();
        if (::testing::Test::HasFailure()) {
            std::cerr << text;
        }
    }
};

}  // namespace vntest
