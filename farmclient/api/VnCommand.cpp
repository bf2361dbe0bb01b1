#include "api/VnCommand.h"

namespace {
enum : short {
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

void VnCommand::copy(const VnCommand& other) {
    if (&other == this) {
        return;
    }
    filters_.copy(other.filters_);
    jobids_.copy(other.jobids_);
    workids_.copy(other.workids_);
    callbackids_.copy(other.callbackids_);
    groups_.copy(other.groups_);
    restrictions_ = other.restrictions_;
    background_ = other.background_;
    limit_ = other.limit_;
    action_ = other.action_;
}

void VnCommand::encode() {
    store(kFiltersField, filters_);
    store(kJobIdsField, jobids_);
    store(kWorkIdsField, workids_);
    store(kGroupsField, groups_);
    store(kRestrictionsField, restrictions_);
    store(kLimitField, limit_);
    store(kBackgroundField, background_);
    store(kActionField, action_);
    store(kCallbackIdsField, callbackids_);
}

void VnCommand::decode() {
    restore(kFiltersField, filters_);
    restore(kJobIdsField, jobids_);
    restore(kWorkIdsField, workids_);
    restore(kGroupsField, groups_);
    restore(kRestrictionsField, restrictions_);
    restore(kLimitField, limit_);
    restore(kBackgroundField, background_);
    restore(kActionField, action_);
    restore(kCallbackIdsField, callbackids_);
}

void VnCommand::encodeXML() {
    storeXML("filter_list", filters_);
    storeXML("job_id_list", jobids_);
    storeXML("work_id_list", workids_);
    storeXML("group_list", groups_);
    storeXML("restrictions", restrictions_);
    storeXML("limit", limit_);
    storeXML("background", background_);
    storeXML("action", action_);
    storeXML("callback_id_list", callbackids_);
}

void VnCommand::decodeXML() {
    restoreXML("filter_list", filters_);
    restoreXML("job_id_list", jobids_);
    restoreXML("work_id_list", workids_);
    restoreXML("group_list", groups_);
    restoreXML("restrictions", restrictions_);
    restoreXML("limit", limit_);
    restoreXML("background", background_);
    restoreXML("action", action_);
    restoreXML("callback_id_list", callbackids_);
}
