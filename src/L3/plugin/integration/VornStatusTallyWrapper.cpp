/*
 * Gives Python construction, destruction and read access for a tally of items by state. Each
 * getter returns one stored number, and none of them derives a value from the others. The record
 * is the argument PythonQt supplies, so it must exist for as long as the call runs.
 */
#include "plugin/integration/VornStatusTallyWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornStatusTally* VornStatusTallyDecorators::new_VornStatusTally() {
    return new type::VornStatusTally();
}

void VornStatusTallyDecorators::delete_VornStatusTally(type::VornStatusTally* record) {
    delete record;
}

int VornStatusTallyDecorators::assigned(const type::VornStatusTally* r) const {
    return r->assigned;
}

int VornStatusTallyDecorators::active(const type::VornStatusTally* r) const {
    return r->active;
}

// done and complete are separate counters in the record, so neither can stand in for the other.
int VornStatusTallyDecorators::done(const type::VornStatusTally* r) const {
    return r->done;
}

int VornStatusTallyDecorators::complete(const type::VornStatusTally* r) const {
    return r->complete;
}

int VornStatusTallyDecorators::failed(const type::VornStatusTally* r) const {
    return r->failed;
}

int VornStatusTallyDecorators::killed(const type::VornStatusTally* r) const {
    return r->killed;
}

int VornStatusTallyDecorators::blocked(const type::VornStatusTally* r) const {
    return r->blocked;
}

int VornStatusTallyDecorators::waiting(const type::VornStatusTally* r) const {
    return r->waiting;
}

int VornStatusTallyDecorators::suspended(const type::VornStatusTally* r) const {
    return r->suspended;
}

int VornStatusTallyDecorators::pending(const type::VornStatusTally* r) const {
    return r->pending;
}

int VornStatusTallyDecorators::running(const type::VornStatusTally* r) const {
    return r->running;
}

int VornStatusTallyDecorators::warning(const type::VornStatusTally* r) const {
    return r->warning;
}

int VornStatusTallyDecorators::badlogin(const type::VornStatusTally* r) const {
    return r->badlogin;
}

int VornStatusTallyDecorators::unknown(const type::VornStatusTally* r) const {
    return r->unknown;
}

// Not the sum of the counters above. A tally whose running is 3 and whose total was left at 0
// returns 0 here, so code that fills a tally has to set total as well.
int VornStatusTallyDecorators::total(const type::VornStatusTally* r) const {
    return r->total;
}

}  // namespace integration
}  // namespace plugin
