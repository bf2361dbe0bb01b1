#pragma once

#include "core/VnList.h"
#include "model/VnReservation.h"

// A job's reservations in text order (type code 28, XML "reservation_list").
class VnReservationList : public VnList<VnReservation> {
public:
    enum { kType = 28 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("reservation_list"); }

    void revert(const VnString& text);
    VnString convert() const;
};
