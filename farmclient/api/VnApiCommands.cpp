/*
 * Sends job, work and callback commands to the supervisor and turns the replies into id lists. The
 * public calls set an action and pass through _vn_api_command, which checks the code and picks the
 * message tag; bumps and modifications go straight to converseCommand. From there one exchange is
 * made, and readResult fills a VnResult from either a current or an old peer's reply. The list
 * variants then move the matching ids to the caller's list, whether or not the command succeeded.
 * The last functions parse id text into lists without any conversation.
 */
#include "api/VnApiCommands.h"

#include <string>

#include "api/VnApi.h"
#include "api/VnBumpCommand.h"
#include "core/VnDebug.h"
#include "core/VnMessage.h"
#include "core/VnRange.h"
#include "model/VnCallbackId.h"
#include "model/VnJobId.h"
#include "model/VnWorkId.h"

namespace {

// Peers of this version or older answer commands with bare id lists.
constexpr int kOldPeerVersion = 529;
constexpr int kAccessDenied = 2054;
const char kReportInvalid[] = "ERROR: report object returned invalid. - ";

// Leaves the frame's defaults for the rest: the stored supervisor is the peer, error replies go to
// vnerror(), and an unreachable supervisor prints nothing. The content is borrowed, so it must
// outlive the exchange.
VnApiRequest commandRequest(int tag, VnPack& content) {
    VnApiRequest request(tag);
    request.content = &content;
    // The reply is read below: an error reply is recorded by the frame, every
    // other reply is looked at here.
    request.checks = VnApiRequest::kNoChecks;
    return request;
}

// Reads a command reply into result (emptied first for a current peer's
// result, appended to for an old peer's id list). False for a refusal, a
// reply that carries nothing usable, or a result with an error of the whole
// action; the error then stays in vnerror().
bool readResult(const VnMessage& reply, VnResult& result) {
    // Tested ahead of the version split, so a refusal from an old peer is reported the same way as
    // one from a current peer.
    if (reply.tag() == VnMessage::kRefused) {
        vnerror().copy(VnError(kAccessDenied));
        return false;
    }
    // The boundary belongs to the old side: a reply of version 529 is read as a bare id list, one
    // of version 530 must carry a VnResult.
    if (reply.version() > kOldPeerVersion) {
        if (reply.content() == nullptr) {
            _vn_say("ERROR: data returned blank");
            return false;
        }
        VnResult* got = _vn_content_as<VnResult>(reply);
        if (got == nullptr) {
            _vn_say(kReportInvalid, reply.contenttype());
            return false;
        }
        // Taken over before the error test, so that ids which came along with a failed action
        // still reach the caller.
        result.steal(*got);
        if (result.error().integervalue() != VnError::kNone) {
            vnerror().copy(result.error());
            return false;
        }
        return true;
    }
    // An old peer: a job-id or work-id list, or nothing to hand back.
    if (reply.contenttype() == VnJobIdList::kType || reply.contenttype() == VnWorkIdList::kType) {
        // The announced type can name a list although no content is there; that counts as a
        // failure, not as an empty list.
        if (reply.content() == nullptr) {
            _vn_say("ERROR: data returned blank");
            return false;
        }
        if (auto* ids = _vn_content_as<VnJobIdList>(reply)) {
            _vn_move_records(*ids, result.jobids());
        } else if (auto* works = _vn_content_as<VnWorkIdList>(reply)) {
            _vn_move_records(*works, result.workids());
        }
    }
    // Any other content from an old peer also ends here: the command counts as done and the result
    // gains no ids.
    return true;
}

// Sends content under tag and reads the reply into result.
bool converseCommand(int tag, VnPack& content, VnResult& result) {
    // When the exchange itself fails, result stays as the caller passed it in.
    VnMessage reply;
    if (!_vn_exchange(commandRequest(tag, content), reply)) {
        return false;
    }
    return readResult(reply, result);
}

void sayUnknown(int action) {
    // The lock is held across the whole line, so that output of other threads using it cannot
    // split the message.
    VnDebug& d = *vn_debug_obj();
    d.lock();
    d.mark() << "ERROR: unknown command: " << action << "\n";
    d.unlock();
}

// Works on a copy, so the caller's command keeps its own action and gains no direction.
bool bump(VnCommand& command, int direction, VnJobIdList& list) {
    VnBumpCommand moved;
    moved.copy(command);
    moved.direction(direction);
    VnResult result;
    const bool ok = converseCommand(kVnBump, moved, result);
    _vn_move_records(result.jobids(), list);
    return ok;
}

// The text before the first of the three separators when that separator is
// own; false (nothing to add) when another one comes first.
bool splitAt(const std::string& text, char own, std::string& head, std::string& tail) {
    // Only the first separator decides. With '.' as own, "12.3" gives head "12" and tail "3", "12"
    // gives an empty tail, and "12:a" is rejected because ':' comes first.
    const size_t at = text.find_first_of(".:^");
    if (at != std::string::npos && text[at] != own) {
        return false;
    }
    if (at == std::string::npos) {
        head = text;
        tail.clear();
    } else {
        head = text.substr(0, at);
        tail = text.substr(at + 1);
    }
    return true;
}

}  // namespace

bool _vn_is_command_action(int action) {
    switch (action) {
// Each entry of the included table expands to a case label, so all listed codes share the one
// return below. A command added to the table under one of these three macros is accepted without a
// change here.
#define VN_COMMAND(code, Name, text) case code:
#define VN_NAMED_COMMAND(code, Name, text, constant) case code:
#define VN_ACTION(code, Name, text) case code:
#include "core/VnTags.def"
        return true;
        default:
            return false;
    }
}

bool _vn_api_command(VnCommand& command, VnResult& result) {
    const int action = command.action();
    if (!_vn_is_command_action(action)) {
        sayUnknown(action);
        return false;
    }
    // Both bump actions are sent under the single tag kVnBump; the direction field carries the
    // difference. Other actions use their own code as the message tag.
    if (action == kVnBumpTop || action == kVnBumpBottom) {
        VnBumpCommand moved;
        moved.copy(command);
        moved.direction(action == kVnBumpTop ? VnBumpCommand::kTop : VnBumpCommand::kBottom);
        return converseCommand(kVnBump, moved, result);
    }
    return converseCommand(action, command, result);
}

bool vncommand(VnCommand& command, VnResult& result) {
    return _vn_api_command(command, result);
}

bool vncommandwork(VnCommand& command, VnResult& result) {
    return _vn_api_command(command, result);
}

bool _vn_api_command(int action, VnCommand& command, VnJobIdList& list) {
    // Overwrites the action in the caller's command, which keeps the new value after the call.
    command.action(action);
    VnResult result;
    const bool ok = _vn_api_command(command, result);
    // Runs on failure too: list is appended to, so a false return does not mean that it is
    // unchanged.
    _vn_move_records(result.jobids(), list);
    return ok;
}

bool vncommand(int action, VnCommand& command, VnJobIdList& list) {
    return _vn_api_command(action, command, list);
}

bool _vn_api_work_command(int action, VnCommand& command, VnWorkIdList& list) {
    command.action(action);
    VnResult result;
    const bool ok = _vn_api_command(command, result);
    _vn_move_records(result.workids(), list);
    return ok;
}

bool vncommandwork(int action, VnCommand& command, VnWorkIdList& list) {
    return _vn_api_work_command(action, command, list);
}

// Same path as the job and work variants; only the callback ids of the result are handed on, other
// ids are dropped with it.
bool _vn_api_callback_command(int action, VnCommand& command, VnCallbackIdList& list) {
    command.action(action);
    VnResult result;
    const bool ok = _vn_api_command(command, result);
    _vn_move_records(result.callbackids(), list);
    return ok;
}

// Each use defines one public function that fixes the action code; the command's previous action
// is ignored and replaced.
#define VN_JOB_COMMAND(name, code)                     \
    bool name(VnCommand& command, VnJobIdList& list) { \
        return _vn_api_command(code, command, list);   \
    }
#define VN_WORK_COMMAND(name, code)                       \
    bool name(VnCommand& command, VnWorkIdList& list) {   \
        return _vn_api_work_command(code, command, list); \
    }

VN_JOB_COMMAND(vnremove, kVnRemove)
VN_JOB_COMMAND(vnkill, kVnKill)
VN_JOB_COMMAND(vninterrupt, kVnInterrupt)
VN_JOB_COMMAND(vnpreempt, kVnPreempt)
VN_JOB_COMMAND(vnblock, kVnBlock)
VN_JOB_COMMAND(vnunblock, kVnUnblock)
VN_JOB_COMMAND(vnsuspend, kVnSuspend)
VN_JOB_COMMAND(vnresume, kVnResume)
VN_JOB_COMMAND(vnrequeue, kVnRequeue)
VN_JOB_COMMAND(vnretry, kVnRetry)
VN_JOB_COMMAND(vnmigrate, kVnMigrate)
VN_JOB_COMMAND(vnshove, kVnShove)
VN_JOB_COMMAND(vnretire, kVnRetire)
VN_JOB_COMMAND(vnreset, kVnReset)

VN_WORK_COMMAND(vnretrywork, kVnRetryWork)
VN_WORK_COMMAND(vnkillwork, kVnKillWork)
VN_WORK_COMMAND(vnblockwork, kVnBlockWork)
VN_WORK_COMMAND(vnunblockwork, kVnUnblockWork)
VN_WORK_COMMAND(vnrequeuework, kVnRequeueWork)
VN_WORK_COMMAND(vncompletework, kVnCompleteWork)
VN_WORK_COMMAND(vnretirework, kVnRetireWork)

#undef VN_JOB_COMMAND
#undef VN_WORK_COMMAND

bool vnremovecallback(VnCommand& command, VnCallbackIdList& list) {
    return _vn_api_callback_command(kVnRemoveCallback, command, list);
}

// Skips _vn_api_command, so the action stored in the command is neither checked nor changed.
bool vntop(VnCommand& command, VnJobIdList& list) {
    return bump(command, VnBumpCommand::kTop, list);
}

bool vnbottom(VnCommand& command, VnJobIdList& list) {
    return bump(command, VnBumpCommand::kBottom, list);
}

// The tag is fixed here, so the command's own action does not choose the message and is not
// checked against the table.
bool vnmodify(VnModifyCommand& command, VnResult& result) {
    return converseCommand(kVnModify, command, result);
}

bool vnmodify(VnModifyCommand& command, VnJobIdList& list) {
    VnResult result;
    const bool ok = converseCommand(kVnModify, command, result);
    _vn_move_records(result.jobids(), list);
    return ok;
}

// Both bounds are included: 200 and 299 are job commands, 300 is not. This is a pure range test
// and does not tell whether the code is a known command.
bool _vn_is_job_command(int code) {
    return code >= 200 && code <= 299;
}

bool _vn_is_work_command(int code) {
    return code >= 600 && code <= 699;
}

int _vn_interprit_jobids(const VnString& text, VnJobIdList& list) {
    std::string jobs, instances;
    if (!splitAt(text.str(), '.', jobs, instances)) {
        return 0;
    }
    // Both parts are ranges, and the result is their product: two jobs with three instances give
    // six ids, grouped by job. Without instances each job gives one id.
    VnRange jobRange{VnString(jobs.c_str())};
    VnRange instanceRange{VnString(instances.c_str())};
    for (int i = 0; i < jobRange.length(); ++i) {
        if (instanceRange.length() > 0) {
            for (int k = 0; k < instanceRange.length(); ++k) {
                list.push(new VnJobId(jobRange.get(i), instanceRange.get(k)));
            }
        } else {
            list.push(new VnJobId(jobRange.get(i)));
        }
    }
    return 0;
}

int _vn_interprit_workids(const VnString& text, VnWorkIdList& list) {
    std::string jobs, name;
    // Text that belongs to another id kind adds nothing. The return value is 0 on this path as
    // well, so only the list's length shows whether ids were found.
    if (!splitAt(text.str(), ':', jobs, name)) {
        return 0;
    }
    VnRange jobRange{VnString(jobs.c_str())};
    for (int i = 0; i < jobRange.length(); ++i) {
        // Unlike instances, the name is not a range: everything after the first ':' is kept whole,
        // so "12:a.b" names "a.b" in job 12.
        if (!name.empty()) {
            list.push(new VnWorkId(jobRange.get(i), VnString(name.c_str())));
        } else {
            list.push(new VnWorkId(jobRange.get(i)));
        }
    }
    return 0;
}

int _vn_interprit_callbackids(const VnString& text, VnCallbackIdList& list) {
    std::string jobs, calls;
    if (!splitAt(text.str(), '^', jobs, calls)) {
        return 0;
    }
    VnRange jobRange{VnString(jobs.c_str())};
    VnRange callRange{VnString(calls.c_str())};
    for (int i = 0; i < jobRange.length(); ++i) {
        // An empty part after '^', or no '^' at all, leads to one id per job that carries no
        // callback number.
        if (callRange.length() > 0) {
            for (int k = 0; k < callRange.length(); ++k) {
                list.push(new VnCallbackId(jobRange.get(i), callRange.get(k)));
            }
        } else {
            list.push(new VnCallbackId(jobRange.get(i)));
        }
    }
    return 0;
}
