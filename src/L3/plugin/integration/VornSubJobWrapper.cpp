/*
 * Gives Python construction, destruction and read access for the instances of a job. Each getter
 * hands back one field of the record it is called on, without conversion, so units and spellings
 * are those the record was filled with. The decorator itself holds no data.
 */
#include "plugin/integration/VornSubJobWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornSubJob* VornSubJobDecorators::new_VornSubJob() {
    return new type::VornSubJob();
}

void VornSubJobDecorators::delete_VornSubJob(type::VornSubJob* record) {
    delete record;
}

QString VornSubJobDecorators::host(const type::VornSubJob* r) const {
    return r->host;
}

QString VornSubJobDecorators::allocations(const type::VornSubJob* r) const {
    return r->allocations;
}

QString VornSubJobDecorators::status(const type::VornSubJob* r) const {
    return r->status;
}

QString VornSubJobDecorators::address(const type::VornSubJob* r) const {
    return r->address;
}

QString VornSubJobDecorators::macAddress(const type::VornSubJob* r) const {
    return r->macAddress;
}

QString VornSubJobDecorators::data(const type::VornSubJob* r) const {
    return r->data;
}

QString VornSubJobDecorators::result(const type::VornSubJob* r) const {
    return r->result;
}

// A plain QDateTime, unlike timeStart of a job: an unset time arrives as a null date-time, not as
// the text "--", so scripts have to test the two record types differently.
QDateTime VornSubJobDecorators::timeStart(const type::VornSubJob* r) const {
    return r->timeStart;
}

QDateTime VornSubJobDecorators::timeComplete(const type::VornSubJob* r) const {
    return r->timeComplete;
}

QDateTime VornSubJobDecorators::lastUpdate(const type::VornSubJob* r) const {
    return r->lastUpdate;
}

int VornSubJobDecorators::id(const type::VornSubJob* r) const {
    return r->id;
}

int VornSubJobDecorators::pid(const type::VornSubJob* r) const {
    return r->pid;
}

int VornSubJobDecorators::seq(const type::VornSubJob* r) const {
    return r->seq;
}

int VornSubJobDecorators::count(const type::VornSubJob* r) const {
    return r->count;
}

int VornSubJobDecorators::timeCumulative(const type::VornSubJob* r) const {
    return r->timeCumulative;
}

// The name cannot be shortened to slots, because Qt defines that word as a macro unless its
// keywords are switched off.
int VornSubJobDecorators::jobSlots(const type::VornSubJob* r) const {
    return r->jobSlots;
}

// done and complete are flags here, while the methods of the same names on a tally return counts.
bool VornSubJobDecorators::done(const type::VornSubJob* r) const {
    return r->done;
}

bool VornSubJobDecorators::complete(const type::VornSubJob* r) const {
    return r->complete;
}

}  // namespace integration
}  // namespace plugin
