#pragma once

// The job-list query of the benchmarks: the list's 42 fields, asked of a
// simulated farm of VN_BENCH_JOBS jobs (100,000 by default) that runs in a
// child process on free loopback ports, so that only the client is measured.
// Include in one file per benchmark program; farm() must be called before
// the benchmark library starts any thread of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "api/VnApi.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "farmsim/FarmSim.h"
#include "support/BenchSize.h"

namespace {

const char* const kListFields[] = {
    "id",           "pid",          "pgrp",         "cluster",      "priority",     "status",
    "username",     "name",         "label",        "flags",        "cpus",         "max_cpus",
    "todo",         "data",         "restrictions", "requirements", "reservations", "hosts",
    "omithosts",    "groups",       "omitgroups",   "env",          "prototype",    "path",
    "reason",       "cpustally",    "todotally",    "lastupdate",   "timesubmit",   "timestart",
    "timecomplete", "eta",          "prod_show",    "prod_shot",    "prod_seq",     "prod_client",
    "prod_dept",    "prod_custom1", "prod_custom2", "prod_custom3", "prod_custom4", "prod_custom5",
};

int jobCount() {
    const char* v = std::getenv("VN_BENCH_JOBS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : vnbench::benchSize(100000, 1000);
}

VnQuery listQuery() {
    VnQuery q;
    for (const char* f : kListFields) {
        q.fields().push(new VnField(VnString(f)));
    }
    return q;
}

// A farm of the given size in a child process on free loopback ports; the
// client's settings in a temporary folder point at it.
class ChildFarm {
public:
    explicit ChildFarm(int jobs) {
        if (folder_.path().empty()) {
            return;
        }
        int ports[2];
        if (::pipe(ports) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ports[0]);
            FarmSimOptions o;
            o.supervisorPort = 0;
            o.subPort = 0;
            o.workerPort = 0;
            o.state.jobs = jobs;
            o.state.instances = 1;
            o.state.workItems = 4;
            o.state.workers = 64;
            FarmSim sim(o);
            int port = sim.start() ? sim.supervisorPort() : -1;
            if (::write(ports[1], &port, sizeof(port)) != sizeof(port)) {
                ::_exit(1);
            }
            ::close(ports[1]);
            for (;;) {
                ::pause();  // until the parent ends us
            }
        }
        ::close(ports[1]);
        int port = -1;
        if (::read(ports[0], &port, sizeof(port)) != sizeof(port)) {
            port = -1;
        }
        ::close(ports[0]);
        if (port <= 0) {
            return;
        }
        const std::string conf = folder_.file("vn.conf");
        std::ofstream(conf) << "supervisor_port = " << port << "\n";
        VnEnv empty;
        VnClient::settings(VnString(conf.c_str()), empty);
        VnClient::tempdir(VnString(folder_.path()));
        vnsetsupervisor(VnString("127.0.0.1"));
        vnsettimeout(600000);
        ok_ = true;
    }
    ~ChildFarm() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        VnClient::resetSettings();
    }
    bool ok() const { return ok_; }

private:
    vntest::TempFolder folder_{"bench_jobinfo"};
    pid_t pid_ = -1;
    bool ok_ = false;
};

ChildFarm* farm() {
    // Made before the benchmark library starts any thread of its own.
    static ChildFarm* f = new ChildFarm(jobCount());
    return f;
}

}  // namespace
