#pragma once

// Shared pieces of the running-job tests: a private folder per test, a job
// environment that stands in for the process's, and the texts of the
// standard streams.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "api/VnProcessEnv.h"
#include "config/VnEnv.h"
#include "core/VnString.h"

namespace runtest {

// Files written here are private (0600) unless the test says otherwise.
class Folder : public vntest::TempFolder {
public:
    Folder() : TempFolder("vnrun") {}
    std::string write(const std::string& name, const std::string& content,
                      mode_t mode = 0600) const {
        return TempFolder::write(name, content, mode);
    }
};

// A small job environment in place of the process's for one test: PATH and
// HOME of the test's own choosing plus the given variables.
class JobEnvironment {
public:
    explicit JobEnvironment(const std::string& home,
                            const std::vector<std::pair<std::string, std::string>>& vars = {}) {
        VnEnv env;
        env.set(VnString("PATH"), VnString("/usr/bin:/bin"));
        env.set(VnString("HOME"), VnString(home));
        for (const auto& v : vars) {
            env.set(VnString(v.first), VnString(v.second));
        }
        env.set_cwd(VnString(home));
        env.set_mask(022);
        VnProcessEnv::use(&env);
    }
    ~JobEnvironment() { VnProcessEnv::use(nullptr); }
    JobEnvironment(const JobEnvironment&) = delete;
    JobEnvironment& operator=(const JobEnvironment&) = delete;

    void set(const std::string& name, const std::string& value) {
        VnProcessEnv::set(VnString(name), VnString(value));
    }
    std::string value(const std::string& name) const {
        return VnProcessEnv::value(VnString(name)).str();
    }
};

// Captures standard output and standard error (of this process and of the
// children it starts) for the length of one block.
class Streams {
public:
    Streams() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        capturing_ = true;
    }
    ~Streams() { stop(); }
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

    void stop() {
        if (capturing_) {
            std::fflush(stdout);
            std::fflush(stderr);
            out_ = testing::internal::GetCapturedStdout();
            err_ = testing::internal::GetCapturedStderr();
            capturing_ = false;
        }
    }
    const std::string& out() {
        stop();
        return out_;
    }
    const std::string& err() {
        stop();
        return err_;
    }

private:
    bool capturing_ = false;
    std::string out_;
    std::string err_;
};

}  // namespace runtest
