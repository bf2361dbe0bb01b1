/*
 * Copies a request and lists its wire fields, with the satisfied flag handled apart from them.
 */
#include "model/VnRequest.h"

namespace {
enum : short { kReservationField = 1, kSubjobField = 2 };
}

VnRequest::VnRequest(const VnRequest& other) : VnPack(other) {
    copy(other);
}

VnRequest& VnRequest::operator=(const VnRequest& other) {
    copy(other);
    return *this;
}

void VnRequest::copy(const VnRequest& other) {
    copyFields(other);
    // Copied by hand because the flag has no entry in fields(), which also keeps it off the wire.
    satisfied_ = other.satisfied_;
}

const VnFieldTable& VnRequest::fields() {
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnRequest, kReservationField, reservation_, "reservation"),
                   VN_FIELD(VnRequest, kSubjobField, subjob_, "subjob"),
               });
    return table;
}
