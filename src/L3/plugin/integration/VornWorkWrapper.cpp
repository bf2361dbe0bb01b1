/*
 * Lets Python read a work item as if its fields were methods: PythonQt passes the wrapped record
 * as the first argument and each getter returns that one field by value. Nothing is cached or
 * computed here, so a call shows the record as it is at that moment.
 */
#include "plugin/integration/VornWorkWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornWork* VornWorkDecorators::new_VornWork() {
    // The parentheses value-initialise the record: without them, number and flag members lacking
    // an initialiser could start with indeterminate values.
    return new type::VornWork();
}

void VornWorkDecorators::delete_VornWork(type::VornWork* record) {
    // Texts and times a script read earlier stay valid, since the getters returned them by value.
    delete record;
}

QString VornWorkDecorators::name(const type::VornWork* r) const {
    return r->name;
}

QString VornWorkDecorators::address(const type::VornWork* r) const {
    return r->address;
}

QString VornWorkDecorators::macAddress(const type::VornWork* r) const {
    return r->macAddress;
}

QString VornWorkDecorators::host(const type::VornWork* r) const {
    return r->host;
}

QString VornWorkDecorators::data(const type::VornWork* r) const {
    return r->data;
}

QString VornWorkDecorators::dependency(const type::VornWork* r) const {
    return r->dependency;
}

QString VornWorkDecorators::result(const type::VornWork* r) const {
    return r->result;
}

QString VornWorkDecorators::status(const type::VornWork* r) const {
    return r->status;
}

QString VornWorkDecorators::workId(const type::VornWork* r) const {
    return r->workId;
}

QDateTime VornWorkDecorators::timeStart(const type::VornWork* r) const {
    // A null QDateTime is passed on as it is, so a script must check validity before calculating
    // with it.
    return r->timeStart;
}

QDateTime VornWorkDecorators::timeComplete(const type::VornWork* r) const {
    return r->timeComplete;
}

QDateTime VornWorkDecorators::lastUpdate(const type::VornWork* r) const {
    return r->lastUpdate;
}

int VornWorkDecorators::id(const type::VornWork* r) const {
    return r->id;
}

int VornWorkDecorators::pid(const type::VornWork* r) const {
    return r->pid;
}

int VornWorkDecorators::subId(const type::VornWork* r) const {
    return r->subId;
}

int VornWorkDecorators::timeCumulative(const type::VornWork* r) const {
    return r->timeCumulative;
}

bool VornWorkDecorators::done(const type::VornWork* r) const {
    // Read from its own field, independently of complete(); neither flag is derived from the other
    // here.
    return r->done;
}

bool VornWorkDecorators::complete(const type::VornWork* r) const {
    return r->complete;
}

}  // namespace integration
}  // namespace plugin
