/*
 * Reads a job's reservations from text into the list and joins them back together.
 */
#include "model/VnReservationList.h"

#include "model/VnTextItems.h"

void VnReservationList::revert(const VnString& text) {
    vn_text_items::revert<VnReservation>(*this, text);
}

VnString VnReservationList::convert() const {
    return vn_text_items::join<VnReservation>(*this, &VnReservation::fullname);
}
