#include "model/VnJobGraph.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/VnFlags.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"

namespace {

enum : short {
    kLinksField = 1,
    kJobsField = 2,
    kPriorityField = 4,
    kUserField = 5,
    kNameField = 8,
    kClusterField = 9,
    kCpusField = 12,
    kRequirementsField = 14,
    kFlagsField = 26,
    kAccountField = 28,
    kReservationsField = 30,
    kLocalOrderField = 31,
    kGlobalOrderField = 32,
    kQueueField = 33,
    kRestrictionsField = 34,
    kGroupsField = 36,
    kHostsField = 37,
    kDomainField = 38,
    kPgrpField = 39,
};

// A compiled job that another job waits for is held back until then.
constexpr int kBlocked = 272;

void fillText(VnJob& job, const VnString& (VnJob::*get)() const,
              void (VnJob::*set)(const VnString&), const VnString& value) {
    if ((job.*get)().length() == 0) {
        (job.*set)(value);
    }
}

}  // namespace

VnJobGraph::VnJobGraph(const VnJobGraph& other) : VnPack(other) {
    copy(other);
}

VnJobGraph& VnJobGraph::operator=(const VnJobGraph& other) {
    copy(other);
    return *this;
}

void VnJobGraph::copy(const VnJobGraph& other) {
    if (&other == this) {
        return;
    }
    jobs_.copy(other.jobs_);
    links_.copy(other.links_);
    priority_ = other.priority_;
    localorder_ = other.localorder_;
    globalorder_ = other.globalorder_;
    user_ = other.user_;
    domain_ = other.domain_;
    name_ = other.name_;
    cpus_ = other.cpus_;
    cluster_ = other.cluster_;
    requirements_ = other.requirements_;
    reservations_ = other.reservations_;
    restrictions_ = other.restrictions_;
    groups_ = other.groups_;
    hosts_ = other.hosts_;
    queue_ = other.queue_;
    flags_ = other.flags_;
    account_ = other.account_;
    pgrp_ = other.pgrp_;
}

VnString VnJobGraph::flagsstring() const {
    return vn_job_flag_string(flags_);
}

void VnJobGraph::flagsstring(const VnString& text) {
    flags_ = vn_job_flag_int(text);
}

bool VnJobGraph::compile(VnJobList& out) const {
    // Borrowed pointers into out; a later job of the same label wins.
    std::unordered_map<std::string, VnJob*> byLabel;
    std::vector<VnJob*> compiled;
    const int n = jobs_.length();
    compiled.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VnJobNode* node = jobs_.get(i);
        std::unique_ptr<VnJob> job(new VnJob());
        if (node != nullptr) {
            *job = node->job();
        }
        if (job->priority() < 0) {
            job->priority(priority_);
        }
        fillText(*job, &VnJob::cluster, &VnJob::cluster, cluster_);
        fillText(*job, &VnJob::name, &VnJob::name, name_);
        fillText(*job, &VnJob::user, &VnJob::user, user_);
        fillText(*job, &VnJob::domain, &VnJob::domain, domain_);
        fillText(*job, &VnJob::requirements, &VnJob::requirements, requirements_);
        fillText(*job, &VnJob::reservations, &VnJob::reservations, reservations_);
        fillText(*job, &VnJob::restrictions, &VnJob::restrictions, restrictions_);
        fillText(*job, &VnJob::groups, &VnJob::groups, groups_);
        fillText(*job, &VnJob::hosts, &VnJob::hosts, hosts_);
        fillText(*job, &VnJob::queue, &VnJob::queue, queue_);
        fillText(*job, &VnJob::account, &VnJob::account, account_);
        if (job->localorder() < 0) {
            job->localorder(localorder_);
        }
        if (job->globalorder() < 0) {
            job->globalorder(globalorder_);
        }
        if (job->cpus() < 1) {
            job->cpus(cpus_);
        }
        if (job->flags() == 0) {
            job->flags(flags_);
        }
        VnJob* raw = job.get();
        out.push(job.release());
        compiled.push_back(raw);
        byLabel[raw->label().str()] = raw;
    }

    // The start labels of the links by end label, each in link order, so
    // that every node finds its links without scanning the whole list.
    std::unordered_map<std::string, std::vector<const VnString*>> startsByEnd;
    const int links = links_.length();
    for (int k = 0; k < links; ++k) {
        const VnJobLink* link = links_.get(k);
        if (link != nullptr) {
            startsByEnd[link->endlabel().str()].push_back(&link->startlabel());
        }
    }
    static const VnString kAnd(" and ");
    for (int i = 0; i < n; ++i) {
        const std::string label = compiled[static_cast<size_t>(i)]->label().str();
        const auto starts = startsByEnd.find(label);
        if (starts == startsByEnd.end()) {
            continue;
        }
        VnString dependency;
        for (size_t k = 0; k < starts->second.size(); ++k) {
            if (k > 0) {
                dependency += kAnd;
            }
            dependency += "done-job-";
            dependency += *starts->second[k];
        }
        // The table always holds this label: every compiled job entered it.
        VnJob* target = byLabel[label];
        target->dependency(dependency);
        target->subjobstatus(VnStatus(kBlocked));
    }
    return true;
}

void VnJobGraph::encode() {
    store(kJobsField, jobs_);
    store(kLinksField, links_);
    store(kPriorityField, priority_);
    store(kLocalOrderField, localorder_);
    store(kGlobalOrderField, globalorder_);
    store(kUserField, user_);
    store(kDomainField, domain_);
    store(kNameField, name_);
    store(kCpusField, cpus_);
    store(kClusterField, cluster_);
    store(kRequirementsField, requirements_);
    store(kReservationsField, reservations_);
    store(kRestrictionsField, restrictions_);
    store(kGroupsField, groups_);
    store(kHostsField, hosts_);
    store(kQueueField, queue_);
    store(kFlagsField, flags_);
    store(kAccountField, account_);
    store(kPgrpField, pgrp_);
}

void VnJobGraph::decode() {
    restore(kJobsField, jobs_);
    restore(kLinksField, links_);
    restore(kPriorityField, priority_);
    restore(kLocalOrderField, localorder_);
    restore(kGlobalOrderField, globalorder_);
    restore(kUserField, user_);
    restore(kDomainField, domain_);
    restore(kNameField, name_);
    restore(kCpusField, cpus_);
    restore(kClusterField, cluster_);
    restore(kRequirementsField, requirements_);
    restore(kReservationsField, reservations_);
    restore(kRestrictionsField, restrictions_);
    restore(kGroupsField, groups_);
    restore(kHostsField, hosts_);
    restore(kQueueField, queue_);
    restore(kFlagsField, flags_);
    restore(kAccountField, account_);
    restore(kPgrpField, pgrp_);
}

// The node list is written under "job_list", the name peers read it by,
// although the list's own element name is "job_node_list".
void VnJobGraph::encodeXML() {
    storeXML("job_list", jobs_);
    storeXML("job_link_list", links_);
    storeXML("priority", priority_);
    storeXML("local_order", localorder_);
    storeXML("global_order", globalorder_);
    storeXML("user", user_);
    storeXML("domain", domain_);
    storeXML("name", name_);
    storeXML("cpus", cpus_);
    storeXML("cluster", cluster_);
    storeXML("requirements", requirements_);
    storeXML("reservations", reservations_);
    storeXML("restrictions", restrictions_);
    storeXML("groups", groups_);
    storeXML("hosts", hosts_);
    storeXML("queue", queue_);
    storeXML("flags", flags_);
    storeXML("account", account_);
    storeXML("pgrp", pgrp_);
}

void VnJobGraph::decodeXML() {
    restoreXML("job_list", jobs_);
    restoreXML("job_link_list", links_);
    restoreXML("priority", priority_);
    restoreXML("local_order", localorder_);
    restoreXML("global_order", globalorder_);
    restoreXML("user", user_);
    restoreXML("domain", domain_);
    restoreXML("name", name_);
    restoreXML("cpus", cpus_);
    restoreXML("cluster", cluster_);
    restoreXML("requirements", requirements_);
    restoreXML("reservations", reservations_);
    restoreXML("restrictions", restrictions_);
    restoreXML("groups", groups_);
    restoreXML("hosts", hosts_);
    restoreXML("queue", queue_);
    restoreXML("flags", flags_);
    restoreXML("account", account_);
    restoreXML("pgrp", pgrp_);
}
