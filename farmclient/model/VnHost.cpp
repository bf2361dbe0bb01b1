/*
 * Keeps a worker record's derived and packed-text members in step. When the properties text
 * changes, by a decode, a copy or the setter, the version is derived from it again. Booking and
 * releasing work on the resources text: it is parsed into a hash, changed there and written back,
 * so the text stays the one stored form. The overloads that take a job only pull out its
 * reservations and slots and pass them on.
 */
#include "model/VnHost.h"

#include "config/VnExpression.h"
#include "config/VnFlags.h"
#include "core/VnFieldTable.h"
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
    copyFields(other);
    // These two are not in the field table, so copyFields passes them by and they are copied by
    // hand.
    recontact_ = other.recontact_;
    requeue_ = other.requeue_;
    deriveVersion();
}

const VnFieldTable& VnHost::fields() {
    // The table is allocated once and never deleted, so it stays usable while other static objects
    // are being destroyed.
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnHost, 2, name_, "name"),
                   VN_FIELD(VnHost, 3, address_, "address"),
                   VN_FIELD(VnHost, 5, cluster_, "cluster"),
                   VN_FIELD(VnHost, 6, state_, "state"),
                   VN_FIELD(VnHost, 7, resources_, "resources"),
                   VN_FIELD(VnHost, 12, flags_, "flags"),
                   // The version follows the properties.
                   VN_FIELD(VnHost, 13, properties_, "properties").after(&VnHost::propertiesRead),
                   VN_FIELD(VnHost, 14, stats_, "stats"),
                   VN_FIELD(VnHost, 15, restrictions_, "restrictions"),
                   VN_FIELD(VnHost, 16, groups_, "groups"),
                   VN_FIELD(VnHost, 17, subjobs_, "subjobs"),
                   VN_FIELD(VnHost, 18, locks_, "locks"),
                   VN_FIELD(VnHost, 19, reason_, "reason"),
                   VN_FIELD(VnHost, 20, description_, "description"),
                   VN_FIELD(VnHost, 21, macaddress_, "mac_address"),
                   VN_FIELD(VnHost, 22, jobtypes_, "job_types"),
                   VN_FIELD(VnHost, 23, lastupdate_, "last_update"),
               });
    return table;
}

void VnHost::propertiesRead(VnPack& record) {
    static_cast<VnHost&>(record).deriveVersion();
}

void VnHost::decodeXML() {
    decodeFieldsXML();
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
    // A number that is not there counts as 0, so "7.5" gives 7, 5 and 0, with an empty patch.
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
    // Runs from the end, because removing an entry must not shift the ones still to be visited.
    for (int i = list.length() - 1; i >= 0; --i) {
        VnReservation* r = list.get(i);
        if (r == nullptr || !r->ishost()) {
            // remove() takes the entry off the list and delete frees it; a null entry is dropped
            // the same way.
            delete list.remove(i);
            continue;
        }
        // A greedy entry may hold more than its own count says, so the instance's slots take its
        // place: a count of 1 with 8 job slots releases 8.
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
