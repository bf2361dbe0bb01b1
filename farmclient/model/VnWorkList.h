#pragma once

#include "core/VnList.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnWork.h"

// A job's agenda. Beside its work items it carries a summary status and a
// tally, which stay in memory: neither the binary nor the XML form writes
// them, and copying the list copies only the items.
class VnWorkList : public VnList<VnWork> {
public:
    enum { kType = 15 };

    VnWorkList() = default;
    VnWorkList(const VnWorkList& other) : VnList<VnWork>(other) {}
    VnWorkList& operator=(const VnWorkList& other) {
        VnList<VnWork>::operator=(other);
        return *this;
    }
    ~VnWorkList() override = default;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("work_list"); }

    VnStatus& status() { return status_; }
    const VnStatus& status() const { return status_; }
    void status(const VnStatus& s) { status_ = s; }
    VnStatusTally& tally() { return tally_; }
    const VnStatusTally& tally() const { return tally_; }

private:
    VnStatus status_;
    VnStatusTally tally_;
};
