/*
 * Holds a query's filters, field names, limit and ordering together, and describes them in one
 * field table.
 */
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
    copyFields(other);
}

// The field list goes out before the filter list; readers take either order.
const VnFieldTable& VnQuery::wireFields() {
    // Built once, on first use, and kept for the life of the process. The ids come from the enum
    // and not from the row order, so the field list keeps id 2 although it stands first.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnQuery, kFieldsField, fields_, "field_list"),
                                     VN_FIELD(VnQuery, kFiltersField, filters_, "filter_list"),
                                     VN_FIELD(VnQuery, kLimitField, limit_, "limit"),
                                     VN_FIELD(VnQuery, kOrderField, order_by_, "order_by"),
                                 });
    return table;
}
