#pragma once

// The client farm of the end-to-end tests of job queries and logs, with
// standard error and output captured together around a block.

#include <gtest/gtest.h>

#include <string>

#include "ClientFarmFixture.h"

class ApiFarmTest : public ClientFarmTest {};

// Captures standard error (and standard output) of one block.
struct StdStreams {
    void start() {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
    }
    void stop() {
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }
    std::string out;
    std::string err;
};
