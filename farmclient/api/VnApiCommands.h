#pragma once

// Commands on existing jobs, work items and callbacks: each sends one
// VnCommand (a VnBumpCommand to move jobs in the queue, a VnModifyCommand to
// change job fields) to the supervisor and reads back which items the action
// reached. The caller fills the command's targets; the id lists receive the
// reached ids after what they already hold.
//
// Failures are failures: a failed conversation, an error reply (its error is
// kept in vnerror()), a refusal (vnerror() code 2054), a reply without
// content or of another class, and a result that carries an error of the
// whole action (kept in vnerror(); the ids it reached are still handed back).

#include "api/VnCommand.h"
#include "api/VnModifyCommand.h"
#include "api/VnResult.h"
#include "core/VnString.h"
#include "core/VnTags.h"
#include "model/VnCallbackIdList.h"
#include "model/VnJobIdList.h"
#include "model/VnWorkIdList.h"

// The action codes of the named functions are VnTags.def's commands (kVnRemove,
// kVnKillWork, ...). The two bump actions, kVnBumpTop and kVnBumpBottom,
// travel as a VnBumpCommand under kVnBump.

// True for the action codes that the supervisor accepts as commands.
bool _vn_is_command_action(int action);

// Sends the command under its action code (290 and 291 as a bump to the top
// or bottom under tag 223) and hands the reply's whole result to result,
// whose lists are emptied first. An unknown action fails before anything is
// sent, with "ERROR: unknown command: <code>" on the debug stream.
bool _vn_api_command(VnCommand& command, VnResult& result);
bool vncommand(VnCommand& command, VnResult& result);
bool vncommandwork(VnCommand& command, VnResult& result);

// Set the command's action (it keeps it) and append the reached job, work or
// callback ids to list, also when the call fails.
bool _vn_api_command(int action, VnCommand& command, VnJobIdList& list);
bool vncommand(int action, VnCommand& command, VnJobIdList& list);
bool _vn_api_work_command(int action, VnCommand& command, VnWorkIdList& list);
bool vncommandwork(int action, VnCommand& command, VnWorkIdList& list);
bool _vn_api_callback_command(int action, VnCommand& command, VnCallbackIdList& list);

bool vnremove(VnCommand& command, VnJobIdList& list);
bool vnkill(VnCommand& command, VnJobIdList& list);
bool vninterrupt(VnCommand& command, VnJobIdList& list);
bool vnpreempt(VnCommand& command, VnJobIdList& list);
bool vnblock(VnCommand& command, VnJobIdList& list);
bool vnunblock(VnCommand& command, VnJobIdList& list);
bool vnsuspend(VnCommand& command, VnJobIdList& list);
bool vnresume(VnCommand& command, VnJobIdList& list);
bool vnrequeue(VnCommand& command, VnJobIdList& list);
bool vnretry(VnCommand& command, VnJobIdList& list);
bool vnmigrate(VnCommand& command, VnJobIdList& list);
bool vnshove(VnCommand& command, VnJobIdList& list);
bool vnretire(VnCommand& command, VnJobIdList& list);
bool vnreset(VnCommand& command, VnJobIdList& list);

bool vnretrywork(VnCommand& command, VnWorkIdList& list);
bool vnkillwork(VnCommand& command, VnWorkIdList& list);
bool vnblockwork(VnCommand& command, VnWorkIdList& list);
bool vnunblockwork(VnCommand& command, VnWorkIdList& list);
bool vnrequeuework(VnCommand& command, VnWorkIdList& list);
bool vncompletework(VnCommand& command, VnWorkIdList& list);
bool vnretirework(VnCommand& command, VnWorkIdList& list);

bool vnremovecallback(VnCommand& command, VnCallbackIdList& list);

// Move the command's jobs to the top or the bottom of the queue (a bump
// command copied from command, its action unchanged).
bool vntop(VnCommand& command, VnJobIdList& list);
bool vnbottom(VnCommand& command, VnJobIdList& list);
// Changes the named fields of the command's jobs to the values of its job;
// list receives the changed jobs.
bool vnmodify(VnModifyCommand& command, VnJobIdList& list);
// The same, handing the reply's whole result (reached jobs and the faults of
// those the supervisor would not change) to result, emptied first.
bool vnmodify(VnModifyCommand& command, VnResult& result);

bool _vn_is_job_command(int code);   // 200 to 299
bool _vn_is_work_command(int code);  // 600 to 699

// Id texts: "100-102" (whole jobs), "100-102.0-1" (instances), "12:name"
// (work items), "12^0-2" (callbacks). A separator of another kind before the
// own one adds nothing. Always 0.
int _vn_interprit_jobids(const VnString& text, VnJobIdList& list);
int _vn_interprit_workids(const VnString& text, VnWorkIdList& list);
int _vn_interprit_callbackids(const VnString& text, VnCallbackIdList& list);
