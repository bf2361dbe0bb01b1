#pragma once

#include "core/VnList.h"
#include "model/VnLog.h"

class VnCommand;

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
    // Appends one chunk per work item of the command (cut from the job's log
    // by its "got work:" sections), then one per job id, each read from the
    // "pos" filter's byte (negative: from the end) for the "len" filter's
    // count (-1: to the end; lines for work items). With maxlen above 0 a
    // longer read is capped at maxlen + 1 bytes (or lines) and a chunk still
    // longer than maxlen bytes gets note on a line of its own after its data.
    void load(const VnString& root, const VnCommand& command, const VnString& note, int maxlen,
              int code);
    // Without a length limit.
    void load(const VnString& root, const VnCommand& command, int code);
};
