/*
 * Gives a supervisor record its nine packed fields and copies records through the same table. The
 * copy constructor and the assignment both hand over to copy(), which relies on the rows in
 * fields().
 */
#include "model/VnSupe.h"

namespace {
// The ids identify the fields on the wire, so a new field takes an unused id rather than shifting
// these.
enum : short {
    kNameField = 1,
    kAddressField = 2,
    kStateField = 3,
    kFlagsField = 4,
    kIdField = 5,
    kLastsyncField = 6,
    kTotalField = 7,
    kDomainField = 8,
    kRegionField = 9,
};
}  // namespace

VnSupe::VnSupe(const VnSupe& other) : VnPack(other) {
    copy(other);
}

VnSupe& VnSupe::operator=(const VnSupe& other) {
    copy(other);
    return *this;
}

void VnSupe::copy(const VnSupe& other) {
    copyFields(other);
}

const VnFieldTable& VnSupe::fields() {
    // Initialised once, even with several threads calling at the same time, and never deleted.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnSupe, kNameField, name_, "name"),
                                     VN_FIELD(VnSupe, kAddressField, address_, "address"),
                                     VN_FIELD(VnSupe, kStateField, state_, "state"),
                                     VN_FIELD(VnSupe, kFlagsField, flags_, "flags"),
                                     VN_FIELD(VnSupe, kIdField, id_, "id"),
                                     VN_FIELD(VnSupe, kLastsyncField, lastsync_, "lastsync"),
                                     VN_FIELD(VnSupe, kTotalField, total_, "total"),
                                     VN_FIELD(VnSupe, kDomainField, domain_, "domain"),
                                     VN_FIELD(VnSupe, kRegionField, region_, "region"),
                                 });
    return table;
}
