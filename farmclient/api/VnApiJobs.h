#pragma once

// Queries of the farm's live records: jobs, workers, running instances
// (duties), a worker's assignments and the farm's supervisors. Each is one
// exchange of the API frame (VnApi.h); the reply's records are appended to
// the caller's list, which keeps what it held before.

#include "core/VnString.h"

class VnAssignmentList;
class VnDutyList;
class VnHost;
class VnHostList;
class VnJobList;
class VnQuery;
class VnSupeList;
class VnJob;
class VnDuty;
template <typename T>
class VnRecordSink;

// Jobs that the query selects, with the query's fields filled (tag 100).
bool vnjobinfo(VnQuery& query, VnJobList& jobs);
// The same, each job handed to sink as soon as it has been read (see
// VnRecordSink): the reply's records are never all held at once beside what
// the caller makes of them. On false what sink took is to be dropped.
bool vnjobinfo(VnQuery& query, VnRecordSink<VnJob>& sink);
// Workers that the query selects (tag 101).
bool vnhostinfo(VnQuery& query, VnHostList& hosts);
// The same, each worker handed to sink as soon as it has been read.
bool vnhostinfo(VnQuery& query, VnRecordSink<VnHost>& sink);
// Jobs in the supervisor's dispatch order (tag 1002).
bool vnjoborder(VnQuery& query, VnJobList& jobs);
// Workers in the supervisor's dispatch order (tag 1003).
bool vnhostorder(VnQuery& query, VnHostList& hosts);
// Every running instance of the farm (tag 112). The instances on one worker
// share one worker record when the reply gives them equal ones (see
// VnDutyWorkers).
bool vndutyinfo(VnDutyList& duties);
// The same, each running instance handed to sink as soon as it has been read.
bool vndutyinfo(VnRecordSink<VnDuty>& sink);
// The supervisors of the farm (tag 1035).
bool vnsupervisorinfo(VnSupeList& supes);
// The assignments that a worker holds, asked of the worker itself (tag 108).
bool vnassignmentinfo(const VnString& worker, VnAssignmentList& assignments);
// The same with the worker's own 30000 ms time-out and no diagnostic.
bool vnworkerassign(const VnString& worker, VnAssignmentList& assignments);
// The worker's own record, asked of the worker (tag 101); every field of
// host is replaced.
bool vnworkerinfo(const VnString& worker, VnHost& host);
