#pragma once

// What the farm's running-job side has been told, for tests and the farm's
// own bookkeeping: the work reports the supervisor and the workers
// received, the instance reports of the workers, and how a worker answers
// the next instance report. Kept per farm (FarmSim::ext<RunningFarm>()).

#include <vector>

#include "core/VnMessage.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

struct RunningFarm {
    // Work items reported on the sub port (tag 602), in arrival order: the
    // claim after each hand-out and every result report.
    std::vector<VnWork> supervisorReports;
    // The same message as the workers received it.
    std::vector<VnWork> workerReports;
    // Instance reports (tag 206) the workers received.
    std::vector<VnSubjob> jobReports;
    // The reply tag of the workers to an instance report: 1 confirms, 203
    // orders the job to end, 4 is a general problem.
    int jobReplyTag = VnMessage::kAcknowledged;
};
