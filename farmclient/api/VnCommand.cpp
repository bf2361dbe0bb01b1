/*
 * Describes a command's members as rows of one field table and copies commands by walking those
 * rows. Construction from another command and assignment both go through copy(), so a member
 * without a row would not be copied.
 */
#include "api/VnCommand.h"

#include "core/VnSubFieldTable.h"

namespace {
enum : short {
    // VnBumpCommand continues this numbering at 10, so a new id here must not collide with its 10
    // and 11.
    kFiltersField = 1,
    kJobIdsField = 2,
    kWorkIdsField = 3,
    kGroupsField = 4,
    kRestrictionsField = 5,
    kLimitField = 6,
    kBackgroundField = 7,
    kActionField = 8,
    kCallbackIdsField = 9,
};
}  // namespace

VnCommand::VnCommand(const VnCommand& other) : VnPack(other) {
    copy(other);
}

VnCommand& VnCommand::operator=(const VnCommand& other) {
    copy(other);
    return *this;
}

// This class's own rows, also when this is a subclass (whose table has more):
// other may be a plain command.
void VnCommand::copy(const VnCommand& other) {
    vnCopyRows(fields(), *this, other);
}

const VnFieldTable& VnCommand::fields() {
    // Built once on first use and never deleted, so references to it stay valid until the program
    // ends.
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnCommand, kFiltersField, filters_, "filter_list"),
                   VN_FIELD(VnCommand, kJobIdsField, jobids_, "job_id_list"),
                   VN_FIELD(VnCommand, kWorkIdsField, workids_, "work_id_list"),
                   VN_FIELD(VnCommand, kGroupsField, groups_, "group_list"),
                   VN_FIELD(VnCommand, kRestrictionsField, restrictions_, "restrictions"),
                   VN_FIELD(VnCommand, kLimitField, limit_, "limit"),
                   VN_FIELD(VnCommand, kBackgroundField, background_, "background"),
                   VN_FIELD(VnCommand, kActionField, action_, "action"),
                   VN_FIELD(VnCommand, kCallbackIdsField, callbackids_, "callback_id_list"),
               });
    return table;
}
