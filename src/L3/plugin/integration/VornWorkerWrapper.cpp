/*
 * Exposes a worker record to Python by PythonQt's decorator convention, with the record as the
 * first argument of each getter. Texts, numbers and times go out as stored, while the nested
 * instances and the two name-to-value tables first pass through the record conversions, because
 * they have to become variant containers. Every getter is const and leaves the record unchanged.
 */
#include "plugin/integration/VornWorkerWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornWorker* VornWorkerDecorators::new_VornWorker() {
    // Value-initialised through the parentheses, so that plain number members do not start out
    // indeterminate.
    return new type::VornWorker();
}

void VornWorkerDecorators::delete_VornWorker(type::VornWorker* record) {
    delete record;
}

QVariantList VornWorkerDecorators::subJobs(const type::VornWorker* r) const {
    // The elements are wrapped one by one into variants, so a script that needs several instances
    // should keep the list rather than call this again for each.
    return recordList(r->subJobs);
}

QVariantMap VornWorkerDecorators::resources(const type::VornWorker* r) const {
    // A QVariantMap is sorted by key, so a script must not read meaning into the order of the
    // entries.
    return textMap(r->resources);
}

QVariantMap VornWorkerDecorators::properties(const type::VornWorker* r) const {
    return textMap(r->properties);
}

QStringList VornWorkerDecorators::jobTypes(const type::VornWorker* r) const {
    // Needs no conversion, unlike subJobs: PythonQt handles a QStringList itself.
    return r->jobTypes;
}

QString VornWorkerDecorators::name(const type::VornWorker* r) const {
    return r->name;
}

QString VornWorkerDecorators::state(const type::VornWorker* r) const {
    return r->state;
}

QString VornWorkerDecorators::os(const type::VornWorker* r) const {
    return r->os;
}

QString VornWorkerDecorators::slot(const type::VornWorker* r) const {
    // Qt reserves the word slots, not slot, so this name is legal even among the class's slots.
    return r->slot;
}

QString VornWorkerDecorators::runningJobs(const type::VornWorker* r) const {
    // Plain text for display; the instance records themselves come from subJobs().
    return r->runningJobs;
}

QString VornWorkerDecorators::description(const type::VornWorker* r) const {
    return r->description;
}

QString VornWorkerDecorators::cluster(const type::VornWorker* r) const {
    return r->cluster;
}

QString VornWorkerDecorators::groups(const type::VornWorker* r) const {
    return r->groups;
}

QString VornWorkerDecorators::restrictions(const type::VornWorker* r) const {
    return r->restrictions;
}

QString VornWorkerDecorators::locks(const type::VornWorker* r) const {
    return r->locks;
}

QString VornWorkerDecorators::reason(const type::VornWorker* r) const {
    return r->reason;
}

QString VornWorkerDecorators::statistics(const type::VornWorker* r) const {
    return r->statistics;
}

QString VornWorkerDecorators::address(const type::VornWorker* r) const {
    return r->address;
}

QString VornWorkerDecorators::macAddress(const type::VornWorker* r) const {
    return r->macAddress;
}

QString VornWorkerDecorators::flags(const type::VornWorker* r) const {
    return r->flags;
}

QString VornWorkerDecorators::version(const type::VornWorker* r) const {
    // Stored separately from the major, minor and point parts; nothing here assembles it from them
    // or checks that they agree.
    return r->version;
}

QString VornWorkerDecorators::patchVersion(const type::VornWorker* r) const {
    return r->patchVersion;
}

QDateTime VornWorkerDecorators::lastUpdate(const type::VornWorker* r) const {
    return r->lastUpdate;
}

QDateTime VornWorkerDecorators::lastContact(const type::VornWorker* r) const {
    return r->lastContact;
}

int VornWorkerDecorators::processors(const type::VornWorker* r) const {
    return r->processors;
}

int VornWorkerDecorators::cores(const type::VornWorker* r) const {
    return r->cores;
}

int VornWorkerDecorators::memory(const type::VornWorker* r) const {
    return r->memory;
}

int VornWorkerDecorators::majorVersion(const type::VornWorker* r) const {
    return r->majorVersion;
}

int VornWorkerDecorators::minorVersion(const type::VornWorker* r) const {
    return r->minorVersion;
}

QString VornWorkerDecorators::pointVersion(const type::VornWorker* r) const {
    // Text, unlike the integer major and minor parts, so a script comparing versions must treat
    // this part differently.
    return r->pointVersion;
}

}  // namespace integration
}  // namespace plugin
