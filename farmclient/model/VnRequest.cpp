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
    if (&other == this) {
        return;
    }
    subjob_ = other.subjob_;
    reservation_ = other.reservation_;
    satisfied_ = other.satisfied_;
}

void VnRequest::encode() {
    store(kReservationField, reservation_);
    store(kSubjobField, subjob_);
}

void VnRequest::decode() {
    restore(kReservationField, reservation_);
    restore(kSubjobField, subjob_);
}

void VnRequest::encodeXML() {
    storeXML("reservation", reservation_);
    storeXML("subjob", subjob_);
}

void VnRequest::decodeXML() {
    restoreXML("reservation", reservation_);
    restoreXML("subjob", subjob_);
}
