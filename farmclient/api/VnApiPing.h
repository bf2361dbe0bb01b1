#pragma once

// Probes and summaries: pinging the supervisor, a worker or any host and
// port, firing a named supervisor event, the farm information texts and the
// queue summaries as tables.

#include "api/VnDataTable.h"
#include "core/VnString.h"
#include "core/VnStringList.h"

// The supervisor (host given: that host, else the stored supervisor, else
// discovery). True when it acknowledged; out then holds its address and
// what it said about itself. out is left alone on failure.
bool vnping(VnString& out);
bool vnping(VnString& out, const VnString& host);
// The stored supervisor, waiting at most timeoutMs for this one call (0 or
// below: the client_timeout setting): the stored time-out is neither used
// nor changed, so other threads' calls keep theirs.
bool vnpingwithin(VnString& out, int timeoutMs);
// Whether the stored supervisor replies at all to a ping within timeoutMs
// (as vnpingwithin waits): a refusal or a failure reply is an answer too.
bool vnsupervisorreplies(int timeoutMs);
// A worker on the worker port.
bool vnworkerping(const VnString& worker, VnString& out);
// The same, waiting at most timeoutMs for this one call (0 or below: the
// client_timeout setting), leaving the stored time-out alone.
bool vnworkerpingwithin(const VnString& worker, VnString& out, int timeoutMs);
// Any host and port.
bool vnhostping(const VnString& host, int port, VnString& out);

// Fires the named event(s) on the supervisor; true when it acknowledged.
bool vntrigger(const VnString& event);

// Farm information texts for a topic, appended to list.
bool vnfarminfo(const VnString& text, VnStringList& list);
// Queue tallies and summaries as tables, appended to tables.
bool vnqueuetally(VnDataTableList& tables);
bool vnqueuesummary(VnStringList& args, VnDataTableList& tables);
