#include "api/VnOrder.h"

#include "core/VnSubFieldTable.h"

namespace {
enum : short { kFiltersField = 1, kLockField = 2, kActionField = 3 };
}  // namespace

VnOrder::VnOrder(const VnOrder& other) : VnPack(other) {
    copy(other);
}

VnOrder& VnOrder::operator=(const VnOrder& other) {
    copy(other);
    return *this;
}

// This class's own rows, also when this is a subclass (whose table has more):
// other may be a plain order.
void VnOrder::copy(const VnOrder& other) {
    vnCopyRows(fields(), *this, other);
}

// The lock was once written under its field id, "2"; no XML name may start
// with a digit, so such a document cannot be read back by any parser and the
// whole order was lost. It is written and read as "lock".
const VnFieldTable& VnOrder::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnOrder, kFiltersField, filters_, "filter_list"),
                                     VN_FIELD(VnOrder, kLockField, lock_, "lock"),
                                     VN_FIELD(VnOrder, kActionField, action_, "action"),
                                 });
    return table;
}
