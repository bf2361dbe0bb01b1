#pragma once

#include "core/VnHash.h"
#include "model/VnReservation.h"

// Reservations by resource name (type code 68, XML "reservation_hash").
class VnReservationHash : public VnHash<VnReservation> {
public:
    enum { kType = 68 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("reservation_hash"); }

    void revert(const VnString& text);
    // Full texts in slot order.
    VnString convert() const;
};
