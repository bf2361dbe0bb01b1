#pragma once

#include "core/VnFieldTable.h"
#include "core/VnPack.h"
#include "core/VnString.h"
#include "model/VnReservation.h"
#include "model/VnSubjob.h"

// An instance's request for a reservation. Whether it was satisfied is the
// receiver's answer and stays local: it does not travel.
class VnRequest : public VnPack {
public:
    enum { kType = 93 };

    VnRequest() = default;
    VnRequest(const VnRequest& other);
    VnRequest& operator=(const VnRequest& other);
    ~VnRequest() override = default;

    void copy(const VnRequest& other);

    int type() const override { return kType; }
    // The wire fields, by id and by XML name (see VnFieldTable.h).
    static const VnFieldTable& fields();
    const VnFieldTable* fieldTable() const override { return &fields(); }
    VnString typeXML() const override { return VnString("request"); }

    VnSubjob& subjob() { return subjob_; }
    const VnSubjob& subjob() const { return subjob_; }
    void subjob(const VnSubjob& subjob) { subjob_ = subjob; }
    VnReservation& reservation() { return reservation_; }
    const VnReservation& reservation() const { return reservation_; }
    void reservation(const VnReservation& reservation) { reservation_ = reservation; }
    unsigned char satisfied() const { return satisfied_; }
    void satisfied(unsigned char flag) { satisfied_ = flag; }

private:
    VnSubjob subjob_;
    VnReservation reservation_;
    unsigned char satisfied_ = 0;
};
