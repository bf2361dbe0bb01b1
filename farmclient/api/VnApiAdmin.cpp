/*
 * Turns administrative calls into supervisor requests sent through _vn_exchange, and judges the
 * replies. Command words and mode changes travel as string lists and succeed on a reply that is
 * neither an error nor a refusal; rights changes travel as a VnAdminOrder and need an explicit
 * acknowledgement. The general order also hands the reply's result part to the caller. Errors and
 * refusals sent by the supervisor land in the thread's vnerror(), except for rights changes. The
 * local configuration rewrite works on a file and sends no request.
 */
#include "api/VnApiAdmin.h"

#include <memory>

#include "api/VnApi.h"
#include "config/VnFlags.h"
#include "core/VnClient.h"
#include "core/VnFile.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"

namespace {

// The API's "access denied".
enum { kAccessDenied = 2054 };

void denied() {
    vnerror().copy(VnError(kAccessDenied));
}

// Sends a request to the supervisor: an error reply is recorded and fails,
// a refusal records "access denied" and fails; otherwise the reply is ours.
bool admitted(VnApiRequest& request, VnMessage& reply) {
    request.unreachable = VnApiRequest::kNoSupervisor;
    // Replaces whatever the caller set: the frame's own checks would demand content, while a
    // refusal or a bare acknowledgement has to reach the tag test below.
    request.checks = VnApiRequest::kNoChecks;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    if (reply.tag() == VnMessage::kRefused) {
        denied();
        return false;
    }
    return true;
}

// A request whose reply is judged by its tag alone.
bool tagOnly(VnApiRequest& request) {
    VnMessage reply;
    return admitted(request, reply);
}

bool mode(const char* verb, const VnString& text) {
    const int value = vn_supervisor_mode_flag_int(text);
    if (value == 0) {
        return false;
    }
    VnStringList args;
    args.push(new VnString(verb));
    args.push(new VnString(value));
    VnApiRequest request(kVnMode);
    // The request only borrows args, which stays alive until the exchange inside tagOnly() is
    // over.
    request.content = &args;
    return tagOnly(request);
}

// Common path of user and group rights; a null group leaves the order's group field as
// constructed.
bool permission(int action, const VnString& method, int value, const VnString* group,
                VnStringList& users) {
    if (users.length() == 0) {
        return false;
    }
    VnAdminOrder order;
    order.action(action);
    order.method(method);
    order.value(value);
    if (group != nullptr) {
        order.group(*group);
    }
    order.userlist().copy(users);
    VnApiRequest request(kVnPermission);
    request.content = &order;
    // An error reply passes through instead of going to vnerror(). Its tag then fails the
    // acknowledgement test, so the caller sees a plain false, and vnerror() keeps its earlier
    // value.
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply) && reply.tag() == VnMessage::kAcknowledged;
}

}  // namespace

bool vnadmincommand(const VnString& word) {
    VnStringList args;
    args.push(new VnString(word));
    VnApiRequest request(kVnCommandWord);
    request.content = &args;
    return tagOnly(request);
}

bool vnadmincommand(VnAdminOrder& order, VnAdminResult& result) {
    VnApiRequest request(kVnOrder);
    request.content = &order;
    VnMessage reply;
    if (!admitted(request, reply)) {
        return false;
    }
    // admitted() switched the frame's content checks off, so blank content must be caught here,
    // before the cast result is used.
    if (reply.content() == nullptr) {
        _vn_say("ERROR: data returned blank");
        return false;
    }
    // Either class carries the result part; the admin result adds only the
    // user list, which no caller reads.
    const int code = reply.contenttype();
    VnResult* answer = dynamic_cast<VnResult*>(reply.content());
    // The type code announced by the message and the class of the object must agree: a reply
    // announced as VnAdminResult that holds a plain VnResult is turned down.
    if (answer == nullptr || (code != VnResult::kType && code != VnAdminResult::kType) ||
        answer->type() != code) {
        _vn_say("ERROR: result object returned invalid. - ", code);
        return false;
    }
    // Reached only after every check, so a failed call leaves the caller's result untouched.
    result.steal(*answer);
    return true;
}

bool vncapturehosts() {
    return vnadmincommand(VnString("refresh_workers"));
}

bool vnconfigworkers() {
    return vnadmincommand(VnString("config_workers"));
}

bool vnresync() {
    return vnadmincommand(VnString("resync_supervisor"));
}

bool vnreset() {
    return vnadmincommand(VnString("reset_supervisor"));
}

bool vnbackup() {
    return vnadmincommand(VnString("backup_supervisor"));
}

bool vnsupervisorsetmode(const VnString& text) {
    return mode("set", text);
}

bool vnsupervisorunsetmode(const VnString& text) {
    return mode("unset", text);
}

bool vnadmingroupperm(const VnString& method, int value, const VnString& group,
                      VnStringList& users) {
    return permission(kVnAdminManageGroup, method, value, &group, users);
}

bool vngrouppermissions(const VnString& method, int value, const VnString& group,
                        VnStringList& users) {
    return vnadmingroupperm(method, value, group, users);
}

bool vnadminuserperm(const VnString& method, int value, VnStringList& users) {
    return permission(kVnAdminManageUser, method, value, nullptr, users);
}

bool vnuserpermissions(const VnString& method, int value, VnStringList& users) {
    return vnadminuserperm(method, value, users);
}

bool vnsupervisorlock() {
    return true;
}

bool vnsupervisorunlock() {
    return true;
}

int vnlocalupdateconfig(VnConfig& config) {
    const VnString path = VnClient::settingsPath();
    // The file that serves as template is also the target, so its text is complete in memory
    // before the save overwrites it.
    const VnString text = config.loadtemplate(path);
    return VnFile::save(path, text) ? 1 : 0;
}
