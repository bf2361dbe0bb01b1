#include "core/VnDomain.h"

// Field table of the stream form, written in this order; the XML form uses
// the names "name", "id" and "region" in the same order.
namespace {
enum : short { kNameField = 1, kIdField = 2, kRegionField = 3 };
}

VnDomain::VnDomain(const VnDomain& other) : VnPack(other) {
    copy(other);
}

VnDomain& VnDomain::operator=(const VnDomain& other) {
    copy(other);
    return *this;
}

void VnDomain::copy(const VnDomain& other) {
    copyFields(other);
}

const VnFieldTable& VnDomain::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnDomain, kNameField, value_, "name"),
                                     VN_FIELD(VnDomain, kIdField, id_, "id"),
                                     VN_FIELD(VnDomain, kRegionField, region_, "region"),
                                 });
    return table;
}
