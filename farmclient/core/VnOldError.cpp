/*
 * Copies a text-only error record and describes its single wire field.
 */
#include "core/VnOldError.h"

VnOldError& VnOldError::operator=(const VnOldError& other) {
    if (this != &other) {
        VnPack::operator=(other);
        value_ = other.value_;
    }
    return *this;
}

VnOldError::~VnOldError() = default;

// Built on the first call and kept until exit, so references stay valid.
const VnFieldTable& VnOldError::fields() {
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnOldError, 1, value_, "value"),
                                 });
    return table;
}
