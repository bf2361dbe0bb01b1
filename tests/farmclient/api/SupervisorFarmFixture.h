#pragma once

// A simulated farm and a client library pointed at it, for the end-to-end
// tests of pings, configuration, users, preferences, files, waiting,
// administration and passwords: the client settings come from a file in the
// test's own folder, the supervisor is named directly (no discovery), retry
// pauses are not slept, the debug stream goes to a file of the folder, and
// standard error or output can be captured around one call.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FarmSimFixture.h"
#include "api/VnApi.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "farmsim/handlers/FarmBook.h"

class SupervisorFarmTest : public FarmSimFixture {
protected:
    void SetUp() override {
        FarmSimFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        conf_ = folder() + "/vn.conf";
        std::ofstream(conf_) << "supervisor_host = 127.0.0.1\n"
                             << "supervisor_port = " << supervisorPort() << "\n"
                             << "supervisor_sub_port = " << subPort() << "\n"
                             << "worker_port = " << workerPort() << "\n"
                             << "worker_address = 127.0.0.1\n"
                             << "client_timeout = 5000\n";
        VnClient::settings(VnString(conf_.c_str()), VnEnv());
        VnClient::tempdir(VnString(folder().c_str()));
        VnClient::pause(noPause);
        vn_debug_filename(VnString((folder() + "/debug.log").c_str()), 0);
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(5000);
        vnerror().copy(VnError());
        user_ = vncurrentuser();
    }

    void TearDown() override {
        vn_debug_filename(VnString(), 0);
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        VnClient::pause(nullptr);
        VnClient::tempdir(VnString());
        VnClient::resetSettings();
        FarmSimFixture::TearDown();
    }

    // The login of this process, which every request carries.
    const VnString& user() const { return user_; }
    const std::string& confPath() const { return conf_; }
    FarmBook& book() { return sim().ext<FarmBook>(); }
    void beAdmin() {
        auto lock = sim().lock();
        book().grantAdmin(user_);
    }
    // Stops the farm: the next conversations find nobody.
    void farmGone() { sim().stop(); }

    std::string debugText() const { return fileText(folder() + "/debug.log"); }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs fn with standard error captured; returns what it wrote.
    template <typename Fn>
    static std::string stderrOf(Fn&& fn) {
        ::testing::internal::CaptureStderr();
        fn();
        return ::testing::internal::GetCapturedStderr();
    }
    template <typename Fn>
    static std::string stdoutOf(Fn&& fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }

private:
    static void noPause(int) {}
    VnString user_;
    std::string conf_;
};

inline std::string txt(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}
