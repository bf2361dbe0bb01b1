/*
 * Describes the members of a variable request in one field table, and copies requests through
 * copyFields().
 */
#include "api/VnOperation.h"

#include "core/VnFieldTable.h"

VnOperation::VnOperation(const VnOperation& other) : VnPack(other) {
    copy(other);
}

VnOperation& VnOperation::operator=(const VnOperation& other) {
    if (this != &other) {
        VnPack::operator=(other);
        copy(other);
    }
    return *this;
}

VnOperation::~VnOperation() = default;

void VnOperation::copy(const VnOperation& other) {
    copyFields(other);
}

// The ids do not follow the order of the rows: the job ids have id 3 and stand before the variable
// ids with id 2. Id and XML name identify a row on the wire, so changing either breaks the
// exchange with programs that use the present ones.
const VnFieldTable& VnOperation::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnOperation, 1, filters_, "filter_list"),
                                     VN_FIELD(VnOperation, 3, jobids_, "job_id_list"),
                                     VN_FIELD(VnOperation, 2, variableids_, "variable_id_list"),
                                     VN_FIELD(VnOperation, 5, restrictions_, "restrictions"),
                                     VN_FIELD(VnOperation, 6, limit_, "limit"),
                                 });
    return table;
}
