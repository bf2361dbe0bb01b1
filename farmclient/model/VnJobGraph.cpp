/*
 * Turns a graph of labelled jobs into plain jobs and describes the graph's members as wire fields.
 * Compiling runs in two passes: the first copies each node's job, fills its unset values from the
 * graph and hands it to the caller's list; the second writes dependencies into those jobs through
 * borrowed pointers. Labels tie the passes together, so the second can start only when every job
 * has entered the label table. The graph itself is not changed by compiling.
 */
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

// Wire ids of the members, used in the field table below. The gaps between them matter:
// renumbering would change what peers read.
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

// The getter and setter share one name in VnJob; the two parameter types select the overload,
// which is why each call passes the same member twice. An empty text counts as unset, so a job
// cannot keep an empty value when the graph has one.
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
    copyFields(other);
}

VnString VnJobGraph::flagsstring() const {
    return vn_job_flag_string(flags_);
}

void VnJobGraph::flagsstring(const VnString& text) {
    flags_ = vn_job_flag_int(text);
}

// Jobs are appended, so whatever out already holds stays there and takes no part in the label
// matching.
bool VnJobGraph::compile(VnJobList& out) const {
    // Borrowed pointers into out; a later job of the same label wins.
    std::unordered_map<std::string, VnJob*> byLabel;
    std::vector<VnJob*> compiled;
    const int n = jobs_.length();
    compiled.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const VnJobNode* node = jobs_.get(i);
        std::unique_ptr<VnJob> job(new VnJob());
        // A null node still yields a default job, which keeps the compiled jobs in step with the
        // node indexes.
        if (node != nullptr) {
            *job = node->job();
        }
        // Only a negative priority counts as unset: a job with 0 keeps it even if the graph says
        // 50.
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
        // Unlike the orders above, 0 counts as unset here.
        if (job->cpus() < 1) {
            job->cpus(cpus_);
        }
        // Flags are taken as a whole, not merged: a job with one flag of its own gets none of the
        // graph's.
        if (job->flags() == 0) {
            job->flags(flags_);
        }
        // The pointer must be taken before release() empties the owner; from then on out owns the
        // job.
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
            // Points into links_, which stays unchanged during this const call, so no label is
            // copied.
            startsByEnd[link->endlabel().str()].push_back(&link->startlabel());
        }
    }
    static const VnString kAnd(" and ");
    for (int i = 0; i < n; ++i) {
        const std::string label = compiled[static_cast<size_t>(i)]->label().str();
        const auto starts = startsByEnd.find(label);
        // A job that no link ends at keeps the dependency and status it came with.
        if (starts == startsByEnd.end()) {
            continue;
        }
        // Links A to C and B to C, in that order, give C the text "done-job-A and done-job-B". The
        // text is built from the links alone; a dependency the node's job brought along is not
        // merged in.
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

// The node list is written under "job_list", the name peers read it by,
// although the list's own element name is "job_node_list".
const VnFieldTable& VnJobGraph::fields() {
    // Built on the first call and deliberately never deleted, so the reference stays valid even
    // while other static objects are destroyed.
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnJobGraph, kJobsField, jobs_, "job_list"),
                   VN_FIELD(VnJobGraph, kLinksField, links_, "job_link_list"),
                   VN_FIELD(VnJobGraph, kPriorityField, priority_, "priority"),
                   VN_FIELD(VnJobGraph, kLocalOrderField, localorder_, "local_order"),
                   VN_FIELD(VnJobGraph, kGlobalOrderField, globalorder_, "global_order"),
                   VN_FIELD(VnJobGraph, kUserField, user_, "user"),
                   VN_FIELD(VnJobGraph, kDomainField, domain_, "domain"),
                   VN_FIELD(VnJobGraph, kNameField, name_, "name"),
                   VN_FIELD(VnJobGraph, kCpusField, cpus_, "cpus"),
                   VN_FIELD(VnJobGraph, kClusterField, cluster_, "cluster"),
                   VN_FIELD(VnJobGraph, kRequirementsField, requirements_, "requirements"),
                   VN_FIELD(VnJobGraph, kReservationsField, reservations_, "reservations"),
                   VN_FIELD(VnJobGraph, kRestrictionsField, restrictions_, "restrictions"),
                   VN_FIELD(VnJobGraph, kGroupsField, groups_, "groups"),
                   VN_FIELD(VnJobGraph, kHostsField, hosts_, "hosts"),
                   VN_FIELD(VnJobGraph, kQueueField, queue_, "queue"),
                   VN_FIELD(VnJobGraph, kFlagsField, flags_, "flags"),
                   VN_FIELD(VnJobGraph, kAccountField, account_, "account"),
                   VN_FIELD(VnJobGraph, kPgrpField, pgrp_, "pgrp"),
               });
    return table;
}
