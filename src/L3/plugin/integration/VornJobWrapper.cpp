/*
 * Gives Python construction, destruction and read access for job records. PythonQt passes the
 * record as the first argument of each method, so the decorator object keeps no state and one
 * instance can serve many jobs. Most getters return a field as stored, while the nested records,
 * the packages and the reservations first go through the helpers of RecordConversions. Nothing
 * here contacts the farm: a script sees the job as it was when the record was filled.
 */
#include "plugin/integration/VornJobWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornJob* VornJobDecorators::new_VornJob() {
    return new type::VornJob();
}

// Called for records that Python owns; deleting one that C++ code still holds would leave that
// code with a dangling pointer.
void VornJobDecorators::delete_VornJob(type::VornJob* record) {
    delete record;
}

// The list is built anew on each call, so a script that loops over a long agenda does better to
// keep the result than to call this inside the loop.
QVariantList VornJobDecorators::agenda(const type::VornJob* r) const {
    return recordList(r->agenda);
}

QVariantList VornJobDecorators::subJobs(const type::VornJob* r) const {
    return recordList(r->subJobs);
}

QVariantList VornJobDecorators::callbacks(const type::VornJob* r) const {
    return recordList(r->callbacks);
}

// Keyed by name where the other nested records come as lists, so a script looks up an entry
// directly but cannot see the record's order.
QVariantMap VornJobDecorators::packages(const type::VornJob* r) const {
    return packageMap(r->packages);
}

// Qt shares the list's data until one side changes it, so returning by value is cheap and a
// script's edits do not reach the record.
QStringList VornJobDecorators::hosts(const type::VornJob* r) const {
    return r->hosts;
}

QStringList VornJobDecorators::groups(const type::VornJob* r) const {
    return r->groups;
}

QStringList VornJobDecorators::omitHosts(const type::VornJob* r) const {
    return r->omitHosts;
}

QStringList VornJobDecorators::omitGroups(const type::VornJob* r) const {
    return r->omitGroups;
}

QString VornJobDecorators::name(const type::VornJob* r) const {
    return r->name;
}

QString VornJobDecorators::user(const type::VornJob* r) const {
    return r->user;
}

QString VornJobDecorators::reason(const type::VornJob* r) const {
    return r->reason;
}

QString VornJobDecorators::range(const type::VornJob* r) const {
    return r->range;
}

QString VornJobDecorators::prototype(const type::VornJob* r) const {
    return r->prototype;
}

QString VornJobDecorators::cluster(const type::VornJob* r) const {
    return r->cluster;
}

QString VornJobDecorators::status(const type::VornJob* r) const {
    return r->status;
}

QString VornJobDecorators::client(const type::VornJob* r) const {
    return r->client;
}

QString VornJobDecorators::show(const type::VornJob* r) const {
    return r->show;
}

QString VornJobDecorators::sequence(const type::VornJob* r) const {
    return r->sequence;
}

QString VornJobDecorators::shot(const type::VornJob* r) const {
    return r->shot;
}

QString VornJobDecorators::department(const type::VornJob* r) const {
    return r->department;
}

QString VornJobDecorators::custom1(const type::VornJob* r) const {
    return r->custom1;
}

QString VornJobDecorators::custom2(const type::VornJob* r) const {
    return r->custom2;
}

QString VornJobDecorators::custom3(const type::VornJob* r) const {
    return r->custom3;
}

QString VornJobDecorators::custom4(const type::VornJob* r) const {
    return r->custom4;
}

QString VornJobDecorators::custom5(const type::VornJob* r) const {
    return r->custom5;
}

QString VornJobDecorators::requirements(const type::VornJob* r) const {
    return r->requirements;
}

QString VornJobDecorators::restrictions(const type::VornJob* r) const {
    return r->restrictions;
}

// Unlike requirements and restrictions, which are stored as text, reservations are stored as pairs
// and joined here. A record with the pairs b=2 and a=1 gives "a=1,b=2".
QString VornJobDecorators::reservations(const type::VornJob* r) const {
    return reservationText(r->reservations);
}

// The tally is a copy taken at the call, so it does not follow later changes to the job.
type::VornStatusTally VornJobDecorators::todoTally(const type::VornJob* r) const {
    return r->todoTally;
}

type::VornStatusTally VornJobDecorators::cpusTally(const type::VornJob* r) const {
    return r->cpusTally;
}

QDateTime VornJobDecorators::timeSubmit(const type::VornJob* r) const {
    return r->timeSubmit;
}

QDateTime VornJobDecorators::lastUpdate(const type::VornJob* r) const {
    return r->lastUpdate;
}

// A QVariant because the value can be a date-time or a text. The getter puts in no "--" itself but
// passes on what the record holds, so a script has to check the type before it calculates with the
// result. The same holds for timeComplete and eta.
QVariant VornJobDecorators::timeStart(const type::VornJob* r) const {
    return r->timeStart;
}

QVariant VornJobDecorators::timeComplete(const type::VornJob* r) const {
    return r->timeComplete;
}

QVariant VornJobDecorators::eta(const type::VornJob* r) const {
    return r->eta;
}

int VornJobDecorators::id(const type::VornJob* r) const {
    return r->id;
}

int VornJobDecorators::pgrp(const type::VornJob* r) const {
    return r->pgrp;
}

int VornJobDecorators::priority(const type::VornJob* r) const {
    return r->priority;
}

int VornJobDecorators::cpus(const type::VornJob* r) const {
    return r->cpus;
}

int VornJobDecorators::maxCpus(const type::VornJob* r) const {
    return r->maxCpus;
}

// Read from its own field, not counted from agenda, so it does not depend on whether the work
// items were loaded into the record.
int VornJobDecorators::todo(const type::VornJob* r) const {
    return r->todo;
}

}  // namespace integration
}  // namespace plugin
