#pragma once

#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "core/VnTime.h"
#include "model/VnState.h"
#include "model/VnSubjobList.h"

class VnJob;
class VnSubjob;

// One worker (render host) as the supervisor reports it. The worker
// software's version (version, majorver, minorver, pointver, patchver) is
// derived from the property "host.vorn_version" whenever the properties
// text arrives or changes; recontact, requeue and the version stay local.
class VnHost : public VnPack {
public:
    enum { kType = 9 };

    VnHost() = default;
    VnHost(const VnHost& other);
    VnHost& operator=(const VnHost& other);
    ~VnHost() override;
    void copy(const VnHost& other);

    int type() const override { return kType; }
    VnString traceName() const override { return VnString("host ") + name_; }
    VnString typeXML() const override { return VnString("host"); }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    void decodeXML() override;

    const VnString& name() const { return name_; }
    void name(const VnString& v) { name_ = v; }
    const VnString& cluster() const { return cluster_; }
    void cluster(const VnString& v) { cluster_ = v; }
    const VnString& description() const { return description_; }
    void description(const VnString& v) { description_ = v; }
    const VnState& state() const { return state_; }
    void state(const VnState& v) { state_ = v; }
    const VnString& resources() const { return resources_; }
    void resources(const VnString& v) { resources_ = v; }
    const VnString& restrictions() const { return restrictions_; }
    void restrictions(const VnString& v) { restrictions_ = v; }
    const VnString& stats() const { return stats_; }
    void stats(const VnString& v) { stats_ = v; }
    const VnString& reason() const { return reason_; }
    void reason(const VnString& v) { reason_ = v; }
    const VnString& properties() const { return properties_; }
    // Also derives the version members.
    void properties(const VnString& v);
    const VnString& groups() const { return groups_; }
    void groups(const VnString& v) { groups_ = v; }
    const VnString& locks() const { return locks_; }
    void locks(const VnString& v) { locks_ = v; }
    const VnAddress& address() const { return address_; }
    void address(const VnAddress& v) { address_ = v; }
    const VnMacAddress& macaddress() const { return macaddress_; }
    void macaddress(const VnMacAddress& v) { macaddress_ = v; }
    int recontact() const { return recontact_; }
    void recontact(int v) { recontact_ = v; }
    int requeue() const { return requeue_; }
    void requeue(int v) { requeue_ = v; }
    int flags() const { return flags_; }
    void flags(int v) { flags_ = v; }
    // The flags as worker flag names.
    VnString flagsstring() const;
    void flagsstring(const VnString& text);
    VnSubjobList& subjobs() { return subjobs_; }
    const VnSubjobList& subjobs() const { return subjobs_; }
    const VnString& jobtypes() const { return jobtypes_; }
    void jobtypes(const VnString& v) { jobtypes_ = v; }
    const VnTime& lastupdate() const { return lastupdate_; }
    void lastupdate(const VnTime& v) { lastupdate_ = v; }

    VnString version() const { return version_; }
    int majorver() const { return majorver_; }
    int minorver() const { return minorver_; }
    int pointver() const { return pointver_; }
    VnString patchver() const { return patchver_; }

    void clear() {}

    // Books a job's reservations on the worker's resources text.
    void accept(const VnJob& job);
    // Releases what one instance of the job holds on this worker.
    void release(const VnJob& job, const VnSubjob& subjob);
    // Books a job's reservations text on the worker's resources text.
    void accept(const VnString& reservations);
    // Releases what one instance of a job holds on this worker: host
    // reservations only, a greedy "host.processors" counted as the
    // instance's job slots (VnSubjob::jobSlots).
    void release(const VnString& reservations, int jobSlots);

private:
    void deriveVersion();
    static void propertiesRead(VnPack& record);

    VnString name_;
    VnString cluster_;
    VnString description_;
    VnState state_;
    VnString resources_;
    VnString restrictions_;
    VnString stats_;
    VnString reason_;
    VnString properties_;
    VnString groups_;
    VnString locks_;
    VnAddress address_;
    VnMacAddress macaddress_;
    int recontact_ = 0;
    int requeue_ = 0;
    int flags_ = 0;
    VnSubjobList subjobs_;
    VnString jobtypes_;
    VnTime lastupdate_;
    VnString version_;
    int majorver_ = 0;
    int minorver_ = 0;
    int pointver_ = 0;
    VnString patchver_;
};
