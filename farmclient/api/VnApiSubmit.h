#pragma once

// Putting new things on the farm: jobs (with the split of a job's p-agenda
// items into a job of their own), graphs of dependent jobs, callbacks and
// posts; farm variables on the supervisor or a worker; and the readable
// forms of a job's package text.
//
// The submit functions complete the caller's jobs in place (ids of the
// running job from the environment, submission defaults, the agenda split)
// and append the supervisor's records of what it accepted to the second
// argument (vnsubmitgraph assigns it). Failures are failures: an error reply
// (or refusal) of any of these functions keeps its error in vnerror().

#include "core/VnString.h"
#include "core/VnTags.h"
#include "model/VnCallbackList.h"
#include "model/VnJobGraph.h"
#include "model/VnJobList.h"
#include "model/VnPostList.h"
#include "model/VnVariable.h"
#include "model/VnVariableId.h"

struct _vn_package_pack;

// Variable classes.
enum VnVariableClass { kVnVarJob = 1, kVnVarGlobal = 2, kVnVarHost = 256, kVnVarScoped = 257 };

// Sends the jobs (tag 232 when flag is not 0, else 200). Also records a
// failed conversation's own error in vnerror().
bool vnsubmit(VnJobList& jobs, VnJobList& submitted, unsigned char flag);
bool vnsubmitgraph(VnJobGraph& graph, VnJobGraph& submitted);
bool vnsubmitcallback(VnCallbackList& callbacks, VnCallbackList& submitted);
bool vnsubmitpost(VnPostList& posts);

// Job and global variables live on the supervisor, host and scoped ones on
// the worker named by the worker_address setting ("127.0.0.1" when empty).
// A negative pid becomes the running job's id (kept in the caller's record).
bool vnsetvariable(VnVariable& variable);
bool vngetvariable(VnVariableId& id, VnVariable& out);
// Every class is deleted on the supervisor.
bool vndeletevariable(VnVariableId& id);

// The package text as an indented listing (three blanks per level) or as
// its XML variant.
VnString vndecodepackage(const VnString& text);
VnString vndecodepackagexml(const VnString& text);
VnString _pack(const _vn_package_pack* node, int depth);
