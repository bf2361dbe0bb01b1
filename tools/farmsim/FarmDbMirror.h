#pragma once

#include <string>

class FarmState;

// Mirrors a farm into the "vorn" schema of a PostgreSQL database (tables
// vorn.job and vorn.host, as resources/sql/vorn.sql makes them): every
// mirror() replaces the tables' rows by the farm's jobs and workers in one
// transaction, each value a bound parameter. For tests of the program's
// direct farm-database reads against a living farm.
//
// The URL is a libpq connection string or URI
// ("postgresql://user@127.0.0.1:5432/zav"). Not thread-safe: call with the
// farm's state lock held.
class FarmDbMirror {
public:
    explicit FarmDbMirror(std::string url);
    ~FarmDbMirror();
    FarmDbMirror(const FarmDbMirror&) = delete;
    FarmDbMirror& operator=(const FarmDbMirror&) = delete;

    // Connects when not connected (again after a lost connection) and
    // writes the farm; false with error() set when that failed.
    bool mirror(const FarmState& state);
    const std::string& error() const { return error_; }
    // Whether this build can mirror at all (it needs libpq).
    static bool available();

private:
    bool connect();
    bool run(const char* statement, int count, const char* const* values);

    std::string url_;
    std::string error_;
    void* connection_ = nullptr;  // PGconn
};
