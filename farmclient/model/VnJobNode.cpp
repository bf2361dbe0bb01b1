/*
 * Implements copying and the wire field table of a graph node, whose job travels nested as a field
 * beside the drawing position.
 */
#include "model/VnJobNode.h"

namespace {
// These ids identify the fields on the wire, so a new member needs an unused number.
enum : short { kXField = 1, kYField = 2, kJobField = 3 };
}

VnJobNode::VnJobNode(const VnString& /*text*/) {}

VnJobNode::VnJobNode(const VnJobNode& other) : VnPack(other) {
    copy(other);
}

VnJobNode& VnJobNode::operator=(const VnJobNode& other) {
    copy(other);
    return *this;
}

void VnJobNode::copy(const VnJobNode& other) {
    copyFields(other);
}

const VnFieldTable& VnJobNode::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnJobNode, kXField, x_, "x"),
                                     VN_FIELD(VnJobNode, kYField, y_, "y"),
                                     VN_FIELD(VnJobNode, kJobField, job_, "job"),
                                 });
    return table;
}
