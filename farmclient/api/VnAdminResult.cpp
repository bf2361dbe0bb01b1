#include "api/VnAdminResult.h"

#include "core/VnSubFieldTable.h"

namespace {
// The result's own fields use ids 1 to 6, all of them objects; a nested
// object is matched by id and type alone, so the user list needs an id of
// its own.
enum : short { kUserListField = 7 };
}  // namespace

VnAdminResult::VnAdminResult(const VnAdminResult& other) : VnResult() {
    copyFields(other);
}

VnAdminResult& VnAdminResult::operator=(const VnAdminResult& other) {
    copyFields(other);
    return *this;
}

VnAdminResult::~VnAdminResult() = default;

void VnAdminResult::copy(const VnAdminResult& other) {
    copyFields(other);
}

const VnFieldTable& VnAdminResult::fields() {
    static const VnFieldTable& table = *new VnFieldTable(
        vnSubFieldTable(kType, VnResult::fields(),
                        VN_FIELD(VnAdminResult, kUserListField, userlist_, "user_list")));
    return table;
}
