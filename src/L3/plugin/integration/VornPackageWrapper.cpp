/*
 * Gives Python construction, destruction and read access for package entries, which can hold
 * further entries of their own.
 */
#include "plugin/integration/VornPackageWrapper.h"

#include "plugin/integration/RecordConversions.h"

namespace plugin {
namespace integration {

type::VornPackage* VornPackageDecorators::new_VornPackage() {
    return new type::VornPackage();
}

void VornPackageDecorators::delete_VornPackage(type::VornPackage* record) {
    delete record;
}

// A list, where the job's packages method gives a map: entries are reached by position, and a
// script looking for a name has to search.
QVariantList VornPackageDecorators::packages(const type::VornPackage* r) const {
    return recordList(r->packages);
}

QString VornPackageDecorators::name(const type::VornPackage* r) const {
    return r->name;
}

QString VornPackageDecorators::value(const type::VornPackage* r) const {
    return r->value;
}

int VornPackageDecorators::objectType(const type::VornPackage* r) const {
    return r->objectType;
}

}  // namespace integration
}  // namespace plugin
