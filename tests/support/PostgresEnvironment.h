#pragma once

// Include in one source of a test binary: the binary's PostgreSQL server
// (PostgresServer::shared()) starts before the first test and stops after
// the last, whatever the tests did.

#include <gtest/gtest.h>

#include "PostgresServer.h"

namespace vntest {

class PostgresEnvironment : public ::testing::Environment {
public:
    void SetUp() override { PostgresServer::shared().start(); }
    void TearDown() override { PostgresServer::shared().stop(); }
};

inline ::testing::Environment* const postgresEnvironment =
    ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

}  // namespace vntest
