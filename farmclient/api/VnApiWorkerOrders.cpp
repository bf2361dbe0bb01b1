/*
 * Sends worker orders and record changes by one of three routes: an order to the supervisor that
 * is answered with host names, a change of the supervisor's records, or a change delivered
 * straight to a named worker. The public functions mostly choose the message tag and the route,
 * and the route helpers turn a failed exchange or a refusal into false. The text updates first
 * check that the user is an administrator, then parse the text into a list. Reading the resource
 * table goes through _vn_fetch_list instead.
 */
#include "api/VnApiWorkerOrders.h"

#include "api/VnApi.h"
#include "api/VnApiPrefs.h"
#include "api/VnFilter.h"
#include "api/VnResult.h"
#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnMessage.h"
#include "model/VnPropertyList.h"

namespace {

// Newest reply version still read as a bare host-name list: 529 takes that path, 530 the result
// path.
constexpr int kOldPeerVersion = 529;
constexpr int kAccessDenied = 2054;
const char kResultInvalid[] = "ERROR: result object returned invalid. - ";

// A refusal is a failure with "access denied" as the last error.
bool refused(const VnMessage& reply) {
    if (reply.tag() == VnMessage::kRefused) {
        vnerror().copy(VnError(kAccessDenied));
        return true;
    }
    return false;
}

// An order through the supervisor: a result from current peers (always for
// the queue order), a bare host-name list from old ones.
bool order(int tag, VnOrder& order, VnHostnameList& hosts, bool alwaysResult) {
    VnApiRequest request(tag);
    request.content = &order;
    request.useTimeout = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    // refused() runs only after a successful exchange, so it cannot replace the error that a
    // failed one left in vnerror().
    if (!_vn_exchange(request, reply) || refused(reply)) {
        return false;
    }
    if (reply.content() == nullptr) {
        return false;
    }
    if (alwaysResult || reply.version() > kOldPeerVersion) {
        VnResult* result = _vn_content_as<VnResult>(reply);
        if (result == nullptr) {
            _vn_say(kResultInvalid, reply.contenttype());
            return false;
        }
        // The reply is local to this call, so its records must reach the caller's list before it
        // returns.
        _vn_move_records(result->hostnames(), hosts);
        return true;
    }
    VnHostnameList* list = _vn_content_as<VnHostnameList>(reply);
    if (list == nullptr) {
        _vn_say(kVnListInvalid, reply.contenttype());
        return false;
    }
    _vn_move_records(*list, hosts);
    return true;
}

// A change of worker records on the supervisor: any reply but an error
// reply or a refusal is success; its content is not looked at.
bool supervisorChange(int tag, VnPack& content) {
    VnApiRequest request(tag);
    request.content = &content;
    request.unreachable = VnApiRequest::kNoSupervisor;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply) && !refused(reply);
}

// A change sent to the worker itself, with the client's own time-out.
bool workerChange(int tag, VnPack& content, const VnString& worker) {
    VnApiRequest request(tag);
    request.content = &content;
    request.peer = VnApiRequest::kWorker;
    request.host = worker;
    request.useTimeout = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    return _vn_exchange(request, reply) && !refused(reply);
}

bool currentUserIsAdmin() {
    const VnString user = vncurrentuser();
    if (vnisadmin(user)) {
        return true;
    }
    const VnString line = VnString("ERROR: user[") + user + "] is not a vorn admin";
    _vn_say(line.value());
    return false;
}

}  // namespace

bool vnworkershutdown(VnOrder& o, VnHostnameList& hosts) {
    return order(kVnWorkerShutdown, o, hosts, false);
}

bool vnworkerreboot(VnOrder& o, VnHostnameList& hosts) {
    return order(kVnWorkerReboot, o, hosts, false);
}

bool vnworkerlock(VnOrder& o, VnHostnameList& hosts) {
    return order(kVnWorkerLock, o, hosts, false);
}

bool vnworkerqueue(VnOrder& o, VnHostnameList& hosts) {
    // The last argument makes the reply read as a result whatever its version, so a bare host-name
    // list from an old peer is rejected here.
    return order(kVnWorkerQueue, o, hosts, true);
}

// Builds an order with a single filter, testing for a MAC address first, then an IPv4 address; any
// other text counts as a name. The result is true even when no worker was reached, because the
// host names are dropped and not counted.
bool vnworkerlock(const VnString& lock, const VnString& worker) {
    VnOrder o(0);
    o.lock(lock);
    VnFilter* filter;
    if (VnMacAddress::isaddress(worker)) {
        VnMacAddress mac;
        mac.copy(worker);
        filter = new VnFilter(VnString("macaddress"), mac.value());
    } else if (VnAddress::isaddress(worker)) {
        // A value of 3232235521 goes out as the text -1062731775.
        const VnAddress address(worker);
        // The supervisor compares the address as a signed 32-bit number.
        filter = new VnFilter(VnString("address"), VnString(static_cast<int>(address.value())));
    } else {
        filter = new VnFilter(VnString("name"), worker);
    }
    o.filters().push(filter);
    VnHostnameList discarded;
    return vnworkerlock(o, discarded);
}

bool vnworkerdelete(VnStringList& workers) {
    return supervisorChange(kVnWorkerDelete, workers);
}

bool vnworkerundelete(VnStringList& workers) {
    return supervisorChange(kVnWorkerUndelete, workers);
}

bool vnremovehost(VnStringList& workers) {
    return vnworkerdelete(workers);
}

bool vnupdateresource(VnResourceList& resources) {
    return supervisorChange(kVnUpdateResource, resources);
}

bool vnresource(VnResourceList& list) {
    VnApiRequest request(kVnResource);
    request.unreachable = VnApiRequest::kNoSupervisor;
    return _vn_fetch_list(request, list);
}

bool vndeleteworkerresources(const VnString& worker, VnStringList& names) {
    return workerChange(kVnDeleteWorkerResources, names, worker);
}

bool vndeleteworkerproperties(const VnString& worker, VnStringList& names) {
    return workerChange(kVnDeleteWorkerProperties, names, worker);
}

bool vnworkerupdateresources(const VnString& text, const VnString& worker) {
    // Checked before parsing, so for other users nothing is sent to the worker;
    // currentUserIsAdmin() has already reported why.
    if (!currentUserIsAdmin()) {
        return false;
    }
    VnResourceList resources;
    resources.revert(text);
    return workerChange(kVnWorkerUpdateResources, resources, worker);
}

bool vnworkerupdateproperties(const VnString& text, const VnString& worker) {
    if (!currentUserIsAdmin()) {
        return false;
    }
    VnPropertyList properties;
    properties.revert(text);
    return workerChange(kVnWorkerUpdateProperties, properties, worker);
}

// Same request with the arguments the other way round; both are VnString, so the compiler will not
// notice a swap.
bool vnupdateworkerresources(const VnString& worker, const VnString& text) {
    return vnworkerupdateresources(text, worker);
}

bool vnupdateworkerproperties(const VnString& worker, const VnString& text) {
    return vnworkerupdateproperties(text, worker);
}

bool vnworkerupdatevars(VnStringHash& variables, const VnString& worker) {
    return workerChange(kVnWorkerUpdateVars, variables, worker);
}
