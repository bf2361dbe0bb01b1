#pragma once

// The running-job side of the API: a job process that a worker starts finds
// out which job and instance it is, fetches its work items one after the
// other, reports each item's result and reports its instance's status to
// its worker. The same calls work in a development environment, in which a
// job saved to a file runs without any farm: work items come from the saved
// job's agenda and reports are only logged.
//
// The process holds one assignment at a time, set by _vn_init_assign,
// _vn_set_assign or _vn_set_job. The state around it (assignment, the
// development flag, the agenda position, the sequence numbers of the work
// items, the debug submission state) is guarded by one lock; the assignment
// record itself belongs to the one job the process runs.
//
// Every call blocks for the length of its retries and pauses. Progress and
// retry messages are records of the debug stream (VnDebug).

#include "core/VnPathMap.h"
#include "core/VnString.h"

class VnAssignment;
class VnJob;
class VnJobList;
class VnStatus;
class VnSubjob;
class VnWork;

// Attempts of the assignment fetch, the work request and the work report.
constexpr int kVnRunAttempts = 1440;
// Attempts of the instance status report.
constexpr int kVnReportJobAttempts = 64;

// Fetches the assignment from the worker on this host (tag 100) and makes it
// the process's own; without one the process stays without an assignment.
void _vn_init_assign();
// Makes the record the process's assignment (the caller keeps it alive); a
// record takes the development flag from its `develop` member.
void _vn_set_assign(VnAssignment* assignment);
// Development environment from a job saved in a file.
void _vn_set_job(const VnString& file);

// The assignment's job and instance ids; 0 (with "ERROR: couldn't obtain
// assignment" on standard error) without one.
int vnjobid();
int vnsubid();
// The assignment's job and instance records (owned by the assignment); null
// (with the same line) without one.
VnJob* vnjobobj();
VnSubjob* vnsubjobobj();

// The next work item into the caller's record. True when the caller is to
// act on the record: process it, or end (complete, 16) or exit (pending) as
// its status says; false when the supervisor could not be reached or sent
// something unusable (status then complete).
bool vnrequestwork(VnWork& work);
// Reports a work item's result to the supervisor; false when every attempt
// failed.
bool vnreportwork(VnWork& work);
// Reports the instance's status to the worker. Once it has started talking
// to the worker it returns true or ends the process (status 1): on the
// worker's order to shut down, or when the worker stays dead.
bool vnreportjob(VnSubjob& subjob);
bool vnreportjob(const VnStatus& status);

void _vn_set_jobid(int jobid, int subid);

// Debug submission: with a file name set, submission sends nothing and calls
// _vn_debug_submit instead.
void vn_debug(const VnString& file);
VnString _vn_debug_filename();
bool _vn_debug_init_job(VnJob* job);
bool _vn_debug_submit(VnJobList& jobs, VnJobList& submitted);

// The path map of this worker: the running job's, else the worker_path_map
// option of the worker on this machine (empty when it does not answer).
VnPathMap vnworkerpathmap();
VnString vnconvertpath(const VnString& path, VnPathMap& map);
// With the running job's path map; unchanged outside a running job.
VnString vnconvertpath(const VnString& path);

// The process's assignment (null when there is none) and whether the
// development environment is on; for the other API families.
VnAssignment* _vn_assignment();
bool _vn_dev_env();

// ---- seams (tests run the retry loops in milliseconds) ----
// How the running side waits; null restores sleeping.
using VnRunPause = void (*)(int seconds);
void _vn_running_pause(VnRunPause pause);
// Where its random numbers come from; null restores its own generator.
using VnRunRandom = unsigned (*)();
void _vn_running_random(VnRunRandom random);
// How it ends the process; null restores exit(). When the replacement
// returns, the call that wanted to end the process returns false.
using VnRunExit = void (*)(int status);
void _vn_running_exit(VnRunExit end);
// Forgets the assignment, the development state and the sequence numbers
// (a program hosting several jobs in turn, and tests).
void _vn_running_reset();
