#pragma once

#include "core/VnList.h"
#include "model/VnLog.h"

// Log chunks (type code 37, XML "log_list"), with the loader that reads them
// straight from a job's log folder.
class VnLogList : public VnList<VnLog> {
public:
    enum { kType = 37 };
    int type() const override { return kType; }
    VnString typeXML() const override { return VnString("log_list"); }

    // Appends one chunk per instance log of the job with that log type found
    // in the job's folder (in the order the folder lists them).
    void load(const VnString& root, int job, int code);
};
