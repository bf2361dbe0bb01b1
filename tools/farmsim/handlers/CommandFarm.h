#pragma once

// What the simulated supervisor keeps for commands, submissions and worker
// orders beside the farm state: the requests it received (so that tests can see exactly what
// travelled), the farm's resource table, deleted worker records and the farm variables. One per
// farm (FarmSim::ext<CommandFarm>()), guarded by the farm's state lock.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnHost.h"
#include "model/VnResourceList.h"
#include "model/VnVariable.h"

class FarmSim;
class VnFilter;
class VnJob;

class CommandFarm {
public:
    explicit CommandFarm(FarmSim& sim) : sim_(sim) {}

    // Who administers the farm is the farm's user table (FarmBook): the
    // first user, and whoever a test grants it to.
    bool isAdmin(const VnString& user) const;
    void grantAdmin(const VnString& user);
    void revokeAdmin(const VnString& user);
    // Owners act on their own jobs, administrators on every job.
    bool mayTouch(FarmSim& sim, const VnString& user, const VnJob& job) const;

    // A copy of each request content as it arrived, by tag (last one kept).
    void record(int tag, const VnPack& content);
    template <typename T>
    const T* last(int tag) const {
        const auto it = last_.find(tag);
        return it == last_.end() ? nullptr : dynamic_cast<const T*>(it->second.get());
    }
    int received(int tag) const;

    // The farm's global resource table (tags 1014 and 1020).
    VnResourceList resources;
    // Worker records removed by tag 1001, restorable by tag 1038.
    std::map<std::string, std::unique_ptr<VnHost>> deleted;
    // Farm variables by (class, pid, name).
    std::map<std::tuple<int, int, std::string>, std::unique_ptr<VnVariable>> variables;
    // Variables that workers were sent (tag 1010), by worker.
    std::map<std::string, std::map<std::string, std::string>> workerVars;
    // Each worker's "host.processors" total and "host.cores" taken before its
    // first lock order (tag 1026), by worker: every lock counts from these.
    std::map<std::string, std::pair<int, int>> unlockedSlots;

private:
    FarmSim& sim_;
    std::map<int, std::unique_ptr<VnPack>> last_;
    std::map<int, int> received_;
};

// True when one of the filter's values equals the field text have, turned
// round by the filter's negation: how commands and worker orders test a
// field of a job or a worker.
bool _farmsim_filter_holds(const VnFilter& filter, const std::string& have);
