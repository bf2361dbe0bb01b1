/*
 * Reads reservations from text into the hash and joins their full texts back together.
 */
#include "model/VnReservationHash.h"

#include "model/VnTextItems.h"

void VnReservationHash::revert(const VnString& text) {
    vn_text_items::revert<VnReservation>(*this, text);
}

VnString VnReservationHash::convert() const {
    return vn_text_items::join<VnReservation>(*this, &VnReservation::fullname);
}
