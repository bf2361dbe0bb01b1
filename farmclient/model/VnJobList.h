#pragma once

#include "core/VnList.h"

class VnJob;

// Jobs of a query reply or a submission, and a job's children. Reading
// takes only job records: an element of another kind is skipped.
class VnJobList : public VnList<VnJob> {
public:
    enum { kType = 5 };

    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("job_list"); }
    void decode() override;
};

#include "model/VnJob.h"
