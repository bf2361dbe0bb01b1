#include "api/VnQuery.h"

namespace {
enum : short { kFiltersField = 1, kFieldsField = 2, kLimitField = 3, kOrderField = 4 };
}

VnQuery::VnQuery(const VnQuery& other) : VnPack(other) {
    copy(other);
}

VnQuery& VnQuery::operator=(const VnQuery& other) {
    copy(other);
    return *this;
}

VnQuery::~VnQuery() = default;

void VnQuery::copy(const VnQuery& other) {
    if (&other == this) {
        return;
    }
    filters_.copy(other.filters_);
    fields_.copy(other.fields_);
    limit_ = other.limit_;
    order_by_ = other.order_by_;
}

// The field list goes out before the filter list; readers take either order.
void VnQuery::encode() {
    store(kFieldsField, fields_);
    store(kFiltersField, filters_);
    store(kLimitField, limit_);
    store(kOrderField, order_by_);
}

void VnQuery::decode() {
    restore(kFieldsField, fields_);
    restore(kFiltersField, filters_);
    restore(kLimitField, limit_);
    restore(kOrderField, order_by_);
}

void VnQuery::encodeXML() {
    storeXML("field_list", fields_);
    storeXML("filter_list", filters_);
    storeXML("limit", limit_);
    storeXML("order_by", order_by_);
}

void VnQuery::decodeXML() {
    restoreXML("field_list", fields_);
    restoreXML("filter_list", filters_);
    restoreXML("limit", limit_);
    restoreXML("order_by", order_by_);
}
