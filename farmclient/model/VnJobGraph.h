#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnJobLinkList.h"
#include "model/VnJobNodeList.h"

class VnJobList;

// Several jobs submitted at once with dependencies between them. Each node
// holds a job; each link makes the job labelled "end" wait for the job
// labelled "start". The graph-wide settings fill in what a node's job leaves
// unset when the graph is compiled into plain jobs.
class VnJobGraph : public VnPack {
public:
    enum { kType = 113 };

    VnJobGraph() = default;
    VnJobGraph(const VnJobGraph& other);
    VnJobGraph& operator=(const VnJobGraph& other);
    ~VnJobGraph() override = default;

    void copy(const VnJobGraph& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("job_graph"); }

    VnJobNodeList& jobs() { return jobs_; }
    const VnJobNodeList& jobs() const { return jobs_; }
    VnJobLinkList& links() { return links_; }
    const VnJobLinkList& links() const { return links_; }

    int priority() const { return priority_; }
    void priority(int v) { priority_ = v; }
    int localorder() const { return localorder_; }
    void localorder(int v) { localorder_ = v; }
    int globalorder() const { return globalorder_; }
    void globalorder(int v) { globalorder_ = v; }
    int pgrp() const { return pgrp_; }
    void pgrp(int v) { pgrp_ = v; }
    int flags() const { return flags_; }
    void flags(int v) { flags_ = v; }
    int cpus() const { return cpus_; }
    // A graph asks for at least one instance per job: 0 or less stores 1.
    void cpus(int n) { cpus_ = n <= 0 ? 1 : n; }

    const VnString& user() const { return user_; }
    void user(const VnString& v) { user_ = v; }
    const VnString& domain() const { return domain_; }
    void domain(const VnString& v) { domain_ = v; }
    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    const VnString& queue() const { return queue_; }
    void queue(const VnString& v) { queue_ = v; }
    const VnString& account() const { return account_; }
    void account(const VnString& v) { account_ = v; }
    const VnString& cluster() const { return cluster_; }
    void cluster(const VnString& v) { cluster_ = v; }
    const VnString& restrictions() const { return restrictions_; }
    void restrictions(const VnString& v) { restrictions_ = v; }
    const VnString& hosts() const { return hosts_; }
    void hosts(const VnString& v) { hosts_ = v; }
    const VnString& groups() const { return groups_; }
    void groups(const VnString& v) { groups_ = v; }
    const VnString& reservations() const { return reservations_; }
    void reservations(const VnString& v) { reservations_ = v; }
    const VnString& requirements() const { return requirements_; }
    void requirements(const VnString& v) { requirements_ = v; }

    // The flags as names of the job flag table, and back.
    VnString flagsstring() const;
    void flagsstring(const VnString& text);

    // Appends one job per node, in node order, to out (which owns them): the
    // node's job completed from the graph's settings, with the links that
    // end at it turned into its dependency text. Always true.
    bool compile(VnJobList& out) const;

private:
    VnJobNodeList jobs_;
    VnJobLinkList links_;
    int priority_ = -1;
    int localorder_ = 0;
    int globalorder_ = 0;
    VnString user_;
    VnString domain_;
    VnString name_;
    int cpus_ = 0;
    VnString cluster_;
    VnString requirements_;
    VnString reservations_;
    VnString restrictions_;
    VnString groups_;
    VnString hosts_;
    VnString queue_;
    int flags_ = 0;
    VnString account_;
    int pgrp_ = -1;
};
