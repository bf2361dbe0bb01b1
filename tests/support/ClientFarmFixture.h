#pragma once

// A simulated farm and a client library pointed at it, for the end-to-end
// tests of the client operations: the client settings come from a file in
// the test's own folder, the supervisor is named directly (no discovery),
// retry pauses are not slept, the debug stream goes to a file of the
// folder, and standard error or output can be captured around one call.
// CommandFarmTest (commands, submissions, worker orders) and
// SupervisorFarmTest (pings, configuration, users, files, administration)
// add the farm books their families keep.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "FarmSimFixture.h"
#include "api/VnApi.h"
#include "api/VnFilter.h"
#include "api/VnOrder.h"
#include "api/VnProcessEnv.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnHostnameList.h"
#include "core/VnTime.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnJobIdList.h"

class ClientFarmTest : public FarmSimFixture {
protected:
    void SetUp() override {
        FarmSimFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        writeSettings();
        VnClient::pause(noPause);
        savedClientTemp_ = VnClient::tempdir();
        savedTimeTemp_ = VnTime::tempdir();
        VnClient::tempdir(VnString(folder().c_str()));
        VnTime::tempdir(VnString(folder().c_str()));
        vn_debug_filename(VnString((folder() + "/debug.log").c_str()), 0);
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(5000);
        vnsetclientlogpath(VnString());
        // Each test starts without an earlier test's last error (ctest runs
        // them one per process, a plain run of the binary does not).
        vnerror().copy(VnError());
        user_ = vncurrentuser();
    }

    void TearDown() override {
        if (privateEnvironment_) {
            VnProcessEnv::use(nullptr);
        }
        vn_debug_filename(VnString(), 0);
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        vnsetclientlogpath(VnString());
        VnClient::pause(nullptr);
        VnClient::tempdir(savedClientTemp_);
        VnTime::tempdir(savedTimeTemp_);
        VnClient::resetSettings();
        FarmSimFixture::TearDown();
    }

    // Points clients at a configuration naming the farm's ports, a log root
    // of the test's own (no machine folder is ever read), and any extra
    // lines (a later line of the same name wins).
    void writeSettings(const std::string& extra = "") {
        conf_ = folder() + "/vn.conf";
        std::ofstream(conf_) << "supervisor_host = 127.0.0.1\n"
                             << "supervisor_port = " << supervisorPort() << "\n"
                             << "supervisor_sub_port = " << subPort() << "\n"
                             << "worker_port = " << workerPort() << "\n"
                             << "worker_address = 127.0.0.1\n"
                             << "client_timeout = 5000\n"
                             << "client_logpath = " << folder() << "/nologs\n"
                             << extra;
        VnClient::settings(VnString(conf_.c_str()), VnEnv());
    }

    // The login of this process, which every request carries.
    const VnString& user() const { return user_; }
    const std::string& confPath() const { return conf_; }
    // Makes this process's user a farm administrator.
    void beAdmin() {
        auto lock = sim().lock();
        sim().ext<FarmBook>().grantAdmin(user_);
    }
    // Submissions read HOME, VNPATH and the running job's ids: from here on
    // they come from a private environment (HOME is the test's folder),
    // never from the test process's own.
    void usePrivateEnvironment() { environment("HOME", folder().c_str()); }
    void environment(const char* name, const char* value) {
        env_.set(VnString(name), VnString(value));
        VnProcessEnv::use(&env_);
        privateEnvironment_ = true;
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

    // Runs fn with standard error (standard output) captured; returns what
    // it wrote.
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
    VnString savedClientTemp_;
    VnString savedTimeTemp_;
    VnEnv env_;
    bool privateEnvironment_ = false;
};

// The job ids of a list, in order.
inline std::vector<int> idsOf(const VnJobIdList& l) {
    std::vector<int> out;
    for (int i = 0; i < l.length(); ++i) {
        out.push_back(l.get(i)->id());
    }
    return out;
}

// The host names of a list, in order.
inline std::vector<std::string> namesOf(const VnHostnameList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.length(); ++i) {
        out.push_back(l.get(i)->host().str());
    }
    return out;
}

// A worker order selecting the named workers, as the GUI's worker list
// builds it.
inline VnOrder orderByName(std::initializer_list<const char*> hosts) {
    VnOrder o;
    auto* f = new VnFilter(VnString("name"));
    for (const char* h : hosts) {
        f->fields().push(new VnField(VnString(h)));
    }
    o.filters().push(f);
    return o;
}
