#include "model/VnHost.h"

#include "config/VnExpression.h"
#include "config/VnFlags.h"
#include "core/VnStringList.h"
#include "model/VnJob.h"
#include "model/VnPropertyHash.h"
#include "model/VnReservationList.h"
#include "model/VnResourceHash.h"
#include "model/VnSubjob.h"

VnHost::VnHost(const VnHost& other) : VnPack(other) {
    copy(other);
}

VnHost& VnHost::operator=(const VnHost& other) {
    copy(other);
    return *this;
}

VnHost::~VnHost() = default;

void VnHost::copy(const VnHost& other) {
    if (&other == this) {
        return;
    }
    name_ = other.name_;
    cluster_ = other.cluster_;
    description_ = other.description_;
    state_ = other.state_;
    resources_ = other.resources_;
    restrictions_ = other.restrictions_;
    stats_ = other.stats_;
    reason_ = other.reason_;
    properties_ = other.properties_;
    groups_ = other.groups_;
    locks_ = other.locks_;
    address_ = other.address_;
    macaddress_ = other.macaddress_;
    recontact_ = other.recontact_;
    requeue_ = other.requeue_;
    flags_ = other.flags_;
    subjobs_.copy(other.subjobs_);
    jobtypes_ = other.jobtypes_;
    lastupdate_ = other.lastupdate_;
    deriveVersion();
}

void VnHost::encode() {
    store(2, name_);
    store(3, address_);
    store(5, cluster_);
    store(6, state_);
    store(7, resources_);
    store(12, flags_);
    store(13, properties_);
    store(14, stats_);
    store(15, restrictions_);
    store(16, groups_);
    store(17, subjobs_);
    store(18, locks_);
    store(19, reason_);
    store(20, description_);
    store(21, macaddress_);
    store(22, jobtypes_);
    store(23, lastupdate_);
}

void VnHost::decode() {
    restore(2, name_);
    restore(3, address_);
    restore(5, cluster_);
    restore(6, state_);
    restore(7, resources_);
    restore(12, flags_);
    restore(13, properties_);
    restore(14, stats_);
    restore(15, restrictions_);
    restore(16, groups_);
    restore(17, subjobs_);
    restore(18, locks_);
    restore(19, reason_);
    restore(20, description_);
    restore(21, macaddress_);
    restore(22, jobtypes_);
    restore(23, lastupdate_);
    // Called once per field: the version follows the properties field.
    if (fieldId() == 13 && consumed()) {
        deriveVersion();
    }
}

void VnHost::encodeXML() {
    storeXML("name", name_);
    storeXML("address", address_);
    storeXML("cluster", cluster_);
    storeXML("state", state_);
    storeXML("resources", resources_);
    storeXML("flags", flags_);
    storeXML("properties", properties_);
    storeXML("stats", stats_);
    storeXML("restrictions", restrictions_);
    storeXML("groups", groups_);
    storeXML("subjobs", subjobs_);
    storeXML("locks", locks_);
    storeXML("reason", reason_);
    storeXML("description", description_);
    storeXML("mac_address", macaddress_);
    storeXML("job_types", jobtypes_);
    storeXML("last_update", lastupdate_);
}

void VnHost::decodeXML() {
    restoreXML("name", name_);
    restoreXML("address", address_);
    restoreXML("cluster", cluster_);
    restoreXML("state", state_);
    restoreXML("resources", resources_);
    restoreXML("flags", flags_);
    restoreXML("properties", properties_);
    restoreXML("stats", stats_);
    restoreXML("restrictions", restrictions_);
    restoreXML("groups", groups_);
    restoreXML("subjobs", subjobs_);
    restoreXML("locks", locks_);
    restoreXML("reason", reason_);
    restoreXML("description", description_);
    restoreXML("mac_address", macaddress_);
    restoreXML("job_types", jobtypes_);
    restoreXML("last_update", lastupdate_);
    deriveVersion();
}

void VnHost::properties(const VnString& v) {
    properties_ = v;
    deriveVersion();
}

VnString VnHost::flagsstring() const {
    return vn_worker_flag_string(flags_);
}

void VnHost::flagsstring(const VnString& text) {
    flags_ = vn_worker_flag_int(text);
}

// "7.5.1-2": major 7, minor 5, point 1, patch "2". The point number and the
// patch text are taken as well, so that callers comparing versions see all
// of it.
void VnHost::deriveVersion() {
    VnPropertyHash props;
    props.revert(properties_);
    const VnProperty* p = props.get(VnString("host.vorn_version"));
    if (p == nullptr) {
        return;
    }
    version_ = p->value();
    VnStringList pieces;
    VnExpression::splitchar(version_, '-', pieces);
    VnStringList numbers;
    if (pieces.length() > 0) {
        VnExpression::splitchar(*pieces.get(0), '.', numbers);
    }
    majorver_ = numbers.length() > 0 ? numbers.get(0)->integervalue() : 0;
    minorver_ = numbers.length() > 1 ? numbers.get(1)->integervalue() : 0;
    pointver_ = numbers.length() > 2 ? numbers.get(2)->integervalue() : 0;
    patchver_ = pieces.length() > 1 ? *pieces.get(1) : VnString("");
}

void VnHost::accept(const VnString& reservations) {
    VnResourceHash hash;
    hash.revert(resources_);
    hash.accept(reservations);
    resources_ = hash.convert();
}

void VnHost::release(const VnString& reservations, int jobSlots) {
    VnResourceHash hash;
    hash.revert(resources_);
    VnReservationList list;
    list.revert(reservations);
    const VnString processors("host.processors");
    for (int i = list.length() - 1; i >= 0; --i) {
        VnReservation* r = list.get(i);
        if (r == nullptr || !r->ishost()) {
            delete list.remove(i);
            continue;
        }
        if (r->greediness() != 0 && r->resname() == processors) {
            r->count(jobSlots);
        }
    }
    hash.release(list.convert());
    resources_ = hash.convert();
}

void VnHost::accept(const VnJob& job) {
    accept(job.reservations());
}

void VnHost::release(const VnJob& job, const VnSubjob& subjob) {
    release(job.reservations(), subjob.jobSlots());
}
