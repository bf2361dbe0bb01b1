/*
 * Implements copying and the wire field table of a job graph's edge, which is just two label
 * texts.
 */
#include "model/VnJobLink.h"

namespace {
enum : short { kStartField = 1, kEndField = 2 };
}

VnJobLink::VnJobLink(const VnString& /*text*/) {}

VnJobLink::VnJobLink(const VnJobLink& other) : VnPack(other) {
    copy(other);
}

// Assignment and the copy constructor share copy(), so both transfer the same fields.
VnJobLink& VnJobLink::operator=(const VnJobLink& other) {
    copy(other);
    return *this;
}

void VnJobLink::copy(const VnJobLink& other) {
    copyFields(other);
}

const VnFieldTable& VnJobLink::fields() {
    // Never deleted, so it outlives other static objects.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnJobLink, kStartField, start_, "start"),
                                     VN_FIELD(VnJobLink, kEndField, end_, "end"),
                                 });
    return table;
}
