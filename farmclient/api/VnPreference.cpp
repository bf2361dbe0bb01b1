/*
 * Describes a preference row in one field table, and copies rows through copyFields().
 */
#include "api/VnPreference.h"

#include "core/VnFieldTable.h"

VnPreference::VnPreference(const VnPreference& other) : VnPack(other) {
    copy(other);
}

VnPreference& VnPreference::operator=(const VnPreference& other) {
    // An object assigned to itself is left as it is; otherwise the base part is assigned first and
    // the table's fields after it.
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnPreference::~VnPreference() = default;

void VnPreference::copy(const VnPreference& other) {
    copyFields(other);
}

// The "type" row is the kind of preference held in type_, which callers reach by preftype();
// type() is the pack's own number, kType. A new member needs a row here with an id not yet in use.
const VnFieldTable& VnPreference::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnPreference, 1, type_, "type"),
                                     VN_FIELD(VnPreference, 2, entityPath_, "entity_path"),
                                     VN_FIELD(VnPreference, 3, entityValue_, "entity_value"),
                                     VN_FIELD(VnPreference, 4, tier_, "tier"),
                                     VN_FIELD(VnPreference, 5, preset_, "preset"),
                                     VN_FIELD(VnPreference, 6, user_, "user"),
                                     VN_FIELD(VnPreference, 7, mandate_, "mandate"),
                                 });
    return table;
}
