#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/VnPreference.h"
#include "config/VnConfig.h"
#include "core/VnAddress.h"
#include "core/VnString.h"

class FarmSim;
class VnMessage;
class VnPostList;
struct FarmSimPeer;

// What the simulated supervisor keeps beside jobs and workers: the rights of
// users and groups, stored passwords, the supervisor's modes and
// configuration, worker configurations sent to it, central preference rows,
// fired events and the listeners waiting for them, and the files it serves.
// One per farm (FarmSim::ext<FarmBook>()), guarded by the farm's state lock
// like the rest of the farm.
class FarmBook {
public:
    // Permission bits of the farm's permission table.
    enum : int {
        kAdminBit = 0x40000000,
        // submit_job, bump, kill, remove, modify, block, unblock, suspend,
        // resume, retry, requeue, shove: what an artist may do to own jobs.
        kUserBits = 0x1 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x800 | 0x1000 | 0x2000 | 0x4000 |
                    0x8000 | 0x20000,
    };

    // Users and rights from the farm's users (the first administers the
    // farm), the supervisor's configuration, a few served files.
    explicit FarmBook(FarmSim& sim);

    bool isAdmin(const VnString& user) const;
    // Makes the user a farm administrator (tests: usually the login of the
    // test process, whose requests carry it).
    void grantAdmin(const VnString& user);
    // Sets reply to tag 3 (refused) unless the request's user administers
    // the farm; true when it was refused.
    bool refuseUnlessAdmin(const VnMessage& request, VnMessage& reply) const;

    struct User {
        std::string groups;
        int access = kUserBits;
    };
    std::map<std::string, User> users;
    // (group, user) -> permission bits within the group.
    std::map<std::pair<std::string, std::string>, int> groupAccess;

    // "user@domain" -> the decrypted password.
    std::map<std::string, std::string> passwords;

    // Supervisor mode bits; also shown as supervisor_mode_flags.
    enum : int { kRejectSubmit = 1, kStopActivity = 2, kEnforcePassword = 4 };
    int mode = 0;
    void setMode(int bits);
    // Administrative command words and order actions, in arrival order.
    std::vector<std::string> adminLog;

    VnConfig supervisorConfig;
    // Worker configurations as the workers report them and as an
    // administrator last sent them.
    std::map<std::string, std::unique_ptr<VnConfig>> workerConfigs;
    VnConfig& workerConfig(const std::string& name);

    std::vector<VnPreference> preferences;

    struct Listener {
        VnAddress address;
        int port = 0;
        int job = 0;
        std::string triggers;
    };
    std::vector<std::string> events;
    std::vector<Listener> listeners;
    // Registers a listener for every post with a port and triggers: the
    // sender's address, the port it named, its job and its triggers (tag
    // 1100, which also carries job graphs).
    void listen(const VnPostList& posts, const FarmSimPeer& peer);
    // The triggers of the posts that waiting clients reported back (tag
    // 1102), in arrival order; an empty text for a wait that timed out.
    std::vector<std::string> waitOutcomes;

    std::map<std::string, std::string> files;

private:
    FarmSim& sim_;
};
