/*
 * Extends the command's field table by a job and a field list, and copies commands through
 * copyFields().
 */
#include "api/VnModifyCommand.h"

#include "core/VnSubFieldTable.h"

namespace {
enum : short { kJobField = 10, kFieldsField = 11 };
}  // namespace

// The base starts out default-made, so copyFields() has to bring over the command part as well as
// the job and the field list.
VnModifyCommand::VnModifyCommand(const VnModifyCommand& other) : VnCommand() {
    copyFields(other);
}

VnModifyCommand& VnModifyCommand::operator=(const VnModifyCommand& other) {
    copy(other);
    return *this;
}

void VnModifyCommand::copy(const VnModifyCommand& other) {
    copyFields(other);
}

const VnFieldTable& VnModifyCommand::wireFields() {
    static const VnFieldTable& table = *new VnFieldTable(vnSubFieldTable(
        kType, VnCommand::fields(), VN_FIELD(VnModifyCommand, kJobField, job_, "job"),
        VN_FIELD(VnModifyCommand, kFieldsField, fields_, "fields")));
    return table;
}
