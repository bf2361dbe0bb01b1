#pragma once

// A simulated farm on loopback with the client library pointed at it: a
// configuration file in the test's folder names the farm's ports, clients
// read it instead of the machine's, the supervisor is 127.0.0.1, and the
// client's pauses take no time. Everything is put back afterwards.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "FarmSimFixture.h"
#include "api/VnApi.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnTime.h"

class ApiFarmTest : public FarmSimFixture {
protected:
    void SetUp() override {
        FarmSimFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        writeSettings(supervisorPort(), workerPort(), subPort());
        VnClient::pause([](int) {});
        savedClientTemp_ = VnClient::tempdir();
        savedTimeTemp_ = VnTime::tempdir();
        VnClient::tempdir(VnString(folder().c_str()));
        VnTime::tempdir(VnString(folder().c_str()));
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(5000);
        vnsetclientlogpath(VnString());
        // Each test starts without an earlier test's last error (ctest runs
        // them one per process, a plain run of the binary does not).
        vnerror().copy(VnError());
    }

    void TearDown() override {
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        vnsetclientlogpath(VnString());
        VnClient::resetSettings();
        VnClient::pause(nullptr);
        VnClient::tempdir(savedClientTemp_);
        VnTime::tempdir(savedTimeTemp_);
        FarmSimFixture::TearDown();
    }

    // Points clients at a configuration naming these ports (and any extra
    // lines, such as a log path).
    void writeSettings(int supervisor, int worker, int sub, const std::string& extra = "") {
        const std::string path = folder() + "/vn.conf";
        std::ofstream out(path);
        out << "supervisor_port = " << supervisor << "\n"
            << "worker_port = " << worker << "\n"
            << "supervisor_sub_port = " << sub << "\n"
            << "client_logpath = " << folder() << "/nologs\n"
            << extra;
        out.close();
        VnEnv empty;
        VnClient::settings(VnString(path.c_str()), empty);
    }

    // Nothing listens on the farm's ports any more.
    void farmGone() { sim().stop(); }

private:
    VnString savedClientTemp_;
    VnString savedTimeTemp_;
};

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

inline std::string vnstr(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}
