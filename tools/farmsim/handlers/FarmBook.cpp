/*
 * Seeds the simulated farm's administrative state and applies the changes that requests make to
 * it. The constructor fills in users, rights, supervisor options and served files from the
 * simulator; worker configurations appear only when first asked for. Rights checks read the access
 * bits in the user table and leave the group names aside. Listeners collected here stay until an
 * event trigger matches them and removes them.
 */
#include "farmsim/handlers/FarmBook.h"

#include "core/VnMessage.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/NewestRecords.h"
#include "model/VnHost.h"
#include "model/VnPost.h"
#include "model/VnPostList.h"

FarmBook::FarmBook(FarmSim& sim) : sim_(sim) {
    const std::vector<VnString>& names = sim.state().users();
    for (std::size_t i = 0; i < names.size(); ++i) {
        User u;
        u.groups = i == 0 ? "admin,artists" : "artists";
        // Only the first user gets the admin bit, and only here: the artists entry in groupAccess
        // holds plain user bits for everyone.
        u.access = i == 0 ? (kUserBits | kAdminBit) : kUserBits;
        users[names[i].value()] = u;
        groupAccess[std::make_pair(std::string("artists"), std::string(names[i].value()))] =
            kUserBits;
    }

    supervisorConfig.name("supervisor");
    supervisorConfig.option("supervisor_port", VnString(sim.supervisorPort()));
    // host_recontact, clone_logs, schedule, retry_busy
    supervisorConfig.option("supervisor_flags", "4362");
    supervisorConfig.option("supervisor_mode_flags", "0");
    supervisorConfig.option("supervisor_preempt_policy", "1");
    supervisorConfig.option("supervisor_smart_share_mode", "0");
    supervisorConfig.option("supervisor_default_security", "1");
    supervisorConfig.option("supervisor_max_connections", "128");
    supervisorConfig.option("supervisor_logpath", "/var/spool/vn/logs");
    supervisorConfig.option("supervisor_domain", sim.options().domain);

    files["motd.txt"] = "Welcome to the farm.\nMaintenance window: Sunday 02:00.\n";
    files["job_types.txt"] = "maya\nnuke\nhoudini\ncmdline\n";
}

bool FarmBook::isAdmin(const VnString& user) const {
    // Looks up with find, so asking about an unknown user gives false and adds no entry.
    const auto it = users.find(user.value());
    return it != users.end() && (it->second.access & kAdminBit) != 0;
}

void FarmBook::grantAdmin(const VnString& user) {
    // An unknown user is created here with kUserBits and no groups, and so ends as "admin" with
    // both sets of bits. A known user keeps the old group text.
    User& u = users[user.value()];
    u.access |= kAdminBit;
    if (u.groups.empty()) {
        u.groups = "admin";
    }
}

bool FarmBook::refuseUnlessAdmin(const VnMessage& request, VnMessage& reply) const {
    if (isAdmin(request.user())) {
        return false;
    }
    reply.tag(VnMessage::kRefused);
    return true;
}

void FarmBook::setMode(int bits) {
    // Replaces all mode bits: setMode(1) followed by setMode(2) leaves 2, shown as "2", with
    // scheduling held.
    mode = bits;
    supervisorConfig.option("supervisor_mode_flags", VnString(bits));
    sim_.state().holdScheduling((bits & kStopActivity) != 0);
}

VnConfig& FarmBook::workerConfig(const std::string& name) {
    std::unique_ptr<VnConfig>& slot = workerConfigs[name];
    // Defaults are written once per name, so changes made through the returned reference survive
    // later calls.
    if (!slot) {
        slot.reset(new VnConfig());
        slot->name(VnString(name.c_str()));
        slot->option("worker_port", VnString(sim_.workerPort()));
        slot->option("worker_flags", "4");  // auto_mount
        slot->option("worker_cpus", "16");
        slot->option("worker_memory", "32000");
        slot->option("worker_logpath", "/var/spool/vn/worker/logs");
        slot->option("worker_description", VnString("render node ") + name.c_str());
    }
    return *slot;
}

void FarmBook::listen(const VnPostList& posts, const FarmSimPeer& peer) {
    for (int i = 0; i < posts.length(); ++i) {
        const VnPost* p = posts.get(i);
        // Without a positive port or any triggers a listener could never be notified, so such
        // posts are skipped and the rest still count.
        if (p == nullptr || p->port() <= 0 || p->triggers().length() == 0) {
            continue;
        }
        Listener l;
        l.address = peer.address;
        l.port = p->port();
        l.job = p->pid();
        l.triggers = p->triggers().value();
        _farmsim_note(listeners, l);
    }
}
