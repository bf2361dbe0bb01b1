#pragma once

// A simulated farm and a client library pointed at it, for the end-to-end
// tests of commands, submissions and worker orders: the client settings come
// from a file in the test's own folder, the supervisor is named directly (no
// discovery), retry pauses are not slept, the debug stream goes to a file of
// the folder and standard error can be captured around one call.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FarmSimFixture.h"
#include "api/VnApi.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "farmsim/handlers/CommandFarm.h"
#include "model/VnJob.h"

class CommandFarmTest : public FarmSimFixture {
protected:
    void configure(FarmSimOptions& o) override { o.state.jobs = 24; }

    void SetUp() override {
        FarmSimFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const std::string conf = folder() + "/vn.conf";
        std::ofstream(conf) << "supervisor_host = 127.0.0.1\n"
                            << "supervisor_port = " << supervisorPort() << "\n"
                            << "supervisor_sub_port = " << subPort() << "\n"
                            << "worker_port = " << workerPort() << "\n"
                            << "worker_address = 127.0.0.1\n"
                            << "client_timeout = 5000\n";
        VnClient::settings(VnString(conf.c_str()), VnEnv());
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
    CommandFarm& book() { return sim().ext<CommandFarm>(); }
    void beAdmin() {
        auto lock = sim().lock();
        book().grantAdmin(user_);
    }
    // The id of the n-th job of the farm, handed to this process's user.
    int ownJob(int n) {
        auto lock = sim().lock();
        VnJob* job = sim().state().jobs().get(n);
        if (job == nullptr) {
            ADD_FAILURE() << "the farm has no job " << n;
            return -1;
        }
        job->user(user_);
        return job->id();
    }
    // The id of the n-th job, owned by someone else.
    int foreignJob(int n) {
        auto lock = sim().lock();
        VnJob* job = sim().state().jobs().get(n);
        if (job == nullptr) {
            ADD_FAILURE() << "the farm has no job " << n;
            return -1;
        }
        job->user(VnString("somebody_else"));
        return job->id();
    }
    VnJob* job(int id) { return sim().state().findJob(id); }

    std::string debugText() const {
        std::ifstream in(folder() + "/debug.log");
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

private:
    static void noPause(int) {}
    VnString user_;
};

inline std::string txt(const VnString& s) {
    return std::string(s.value(), static_cast<size_t>(s.length()));
}
