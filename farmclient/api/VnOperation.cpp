#include "api/VnOperation.h"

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
    if (this == &other) {
        return;
    }
    filters_.copy(other.filters_);
    jobids_.copy(other.jobids_);
    variableids_.copy(other.variableids_);
    restrictions_ = other.restrictions_;
    limit_ = other.limit_;
}

void VnOperation::encode() {
    store(1, filters_);
    store(3, jobids_);
    store(2, variableids_);
    store(5, restrictions_);
    store(6, limit_);
}

void VnOperation::decode() {
    restore(1, filters_);
    restore(3, jobids_);
    restore(2, variableids_);
    restore(5, restrictions_);
    restore(6, limit_);
}

void VnOperation::encodeXML() {
    storeXML("filter_list", filters_);
    storeXML("job_id_list", jobids_);
    storeXML("variable_id_list", variableids_);
    storeXML("restrictions", restrictions_);
    storeXML("limit", limit_);
}

void VnOperation::decodeXML() {
    restoreXML("filter_list", filters_);
    restoreXML("job_id_list", jobids_);
    restoreXML("variable_id_list", variableids_);
    restoreXML("restrictions", restrictions_);
    restoreXML("limit", limit_);
}
