/*
 * Extends the command with two fields of its own; a single field table, joined from the base rows
 * and these, drives copying and the wire forms.
 */
#include "api/VnBumpCommand.h"

#include "core/VnSubFieldTable.h"

namespace {
// Numbering goes on after the base command's ids 1 to 9, so the joined table holds no id twice.
enum : short { kDiffField = 10, kDirectionField = 11 };
}  // namespace

VnBumpCommand::VnBumpCommand(const VnBumpCommand& other) : VnCommand() {
    copyFields(other);
}

VnBumpCommand& VnBumpCommand::operator=(const VnBumpCommand& other) {
    copy(other);
    return *this;
}

void VnBumpCommand::copy(const VnBumpCommand& other) {
    copyFields(other);
}

const VnFieldTable& VnBumpCommand::fields() {
    static const VnFieldTable& table = *new VnFieldTable(vnSubFieldTable(
        kType, VnCommand::fields(), VN_FIELD(VnBumpCommand, kDiffField, diff_, "diff"),
        VN_FIELD(VnBumpCommand, kDirectionField, direction_, "direction")));
    return table;
}

VnString VnBumpCommand::directionstring() const {
    if (direction_ == kTop) {
        return VnString("top");
    }
    if (direction_ == kBottom) {
        return VnString("bottom");
    }
    return VnString();
}
