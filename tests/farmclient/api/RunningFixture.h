#pragma once

// The running-job side under test: a job environment of the test's own, the
// debug stream in a file of the test's folder, pauses and the process ending
// recorded instead of done, and client settings naming ports the test chose
// (by default ports nobody listens on).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "RunningTestSupport.h"
#include "api/VnApi.h"
#include "api/VnApiRunning.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"

namespace runtest {

// A loopback port that was free a moment ago (bound, then closed).
inline int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t n = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ::close(s);
    return port;
}

// Base is testing::Test, or a fixture of its own (a simulated farm) whose
// SetUp runs first.
template <typename Base>
class RunningOn : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        pauses().clear();
        exits() = 0;
        _vn_running_reset();
        _vn_running_pause([](int s) { pauses().push_back(s); });
        _vn_running_random([]() -> unsigned { return 0; });
        _vn_running_exit([](int) { ++exits(); });
        VnClient::pause([](int) {});
        VnClient::tempdir(VnString(folder.path()));
        vn_debug_filename(VnString(folder.file("debug.log")), 0);
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(5000);
        ports(closedPort(), closedPort(), closedPort());
    }
    void TearDown() override {
        vn_debug_filename(VnString(), 0);
        vnsetsupervisor(VnString());
        vnsettimeout(0);
        VnClient::resetSettings();
        VnClient::pause(nullptr);
        VnClient::tempdir(VnString());
        _vn_running_reset();
        _vn_running_pause(nullptr);
        _vn_running_random(nullptr);
        _vn_running_exit(nullptr);
        Base::TearDown();
    }

    // Client settings naming these ports, the worker at 127.0.0.1.
    void ports(int supervisor, int sub, int worker, const std::string& extra = "") {
        const std::string conf = folder.write(
            "vn.conf",
            "supervisor_host = 127.0.0.1\nsupervisor_port = " + std::to_string(supervisor) +
                "\nsupervisor_sub_port = " + std::to_string(sub) +
                "\nworker_port = " + std::to_string(worker) +
                "\nworker_address = 127.0.0.1\nclient_job_flags = 0\n" + extra);
        VnClient::settings(VnString(conf), VnEnv());
    }

    // The debug records so far, each without its prefix.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        const std::string text = folder.read("debug.log");
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string line = text.substr(start, end - start);
            const size_t mark = line.find("]: ");
            if (!line.empty() && line[0] == '[' && mark != std::string::npos) {
                line = line.substr(mark + 3);
            }
            out.push_back(line);
            start = end + 1;
        }
        return out;
    }
    bool recorded(const std::string& line) const {
        for (const std::string& r : records()) {
            if (r == line) {
                return true;
            }
        }
        return false;
    }
    int countRecords(const std::string& prefix) const {
        int n = 0;
        for (const std::string& r : records()) {
            n += r.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }

    static std::vector<int>& pauses() {
        static std::vector<int> v;
        return v;
    }
    static std::atomic<int>& exits() {
        static std::atomic<int> n{0};
        return n;
    }

    Folder folder;
    JobEnvironment env{folder.path()};
};

using RunningFixture = RunningOn<testing::Test>;

}  // namespace runtest
