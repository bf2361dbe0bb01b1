#pragma once

#include "core/VnList.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"

// A job's instances. Beside its subjobs it carries a summary status and a
// tally, which stay in memory: neither the binary nor the XML form writes
// them, and copying the list copies only the subjobs.
class VnSubjobList : public VnList<VnSubjob> {
public:
    enum { kType = 6 };

    VnSubjobList() = default;
    VnSubjobList(const VnSubjobList& other) : VnList<VnSubjob>(other) {}
    VnSubjobList& operator=(const VnSubjobList& other) {
        VnList<VnSubjob>::operator=(other);
        return *this;
    }
    ~VnSubjobList() override = default;

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("subjob_list"); }

    VnStatus& status() { return status_; }
    const VnStatus& status() const { return status_; }
    void status(const VnStatus& s) { status_ = s; }
    VnStatusTally& tally() { return tally_; }
    const VnStatusTally& tally() const { return tally_; }

private:
    VnStatus status_;
    VnStatusTally tally_;
};
