/*
 * Sends short requests and turns the replies into a line of text, a yes or no, or list entries.
 * The pings differ in peer, time limit and the text used for old peers, but share one helper that
 * accepts only an acknowledged reply before reading it. The probe for any reply at all bypasses
 * that helper, since a refusal counts there too. Calls with their own time limit set it on a local
 * client, which the request points to during the exchange.
 */
#include "api/VnApiPing.h"

#include "api/VnApi.h"
#include "core/VnClient.h"
#include "core/VnIntro.h"
#include "core/VnMessage.h"
#include "core/VnOldError.h"
#include "core/VnTags.h"

namespace {

// Old peers answer a ping without content; what they are is known only by
// the version that stopped doing so.
const char kOldSupervisor[] = " <3.0-8";
// Also used for a ping to a free choice of host and port.
const char kOldWorker[] = " <3.0-22";

// Reads the acknowledged ping reply into out (unchanged for a content that
// says nothing).
void readPing(const VnMessage& reply, bool withMac, const char* oldPeer, VnString& out) {
    const VnString address = reply.address().stringvalue();
    VnPack* content = reply.content();
    // The old-peer text begins with its own space, so the result reads as the address, a space and
    // then <3.0-8 or <3.0-22.
    if (content == nullptr) {
        out = address + oldPeer;
        return;
    }
    // This form leaves out the hardware address even when withMac is set.
    if (const auto* old = dynamic_cast<const VnOldError*>(content)) {
        out = address + " " + old->value();
        return;
    }
    // Content of any other class leaves out as it was, and ping still returns true.
    if (const auto* intro = dynamic_cast<const VnIntro*>(content)) {
        VnString text(address);
        text += ' ';
        if (withMac) {
            text += reply.macaddress().value();
            text += ' ';
        }
        text += intro->value();
        out = text;
    }
}

bool ping(VnApiRequest& request, bool withMac, const char* oldPeer, VnString& out) {
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    // The tag is looked at only after a successful exchange; on either failure out has not been
    // touched.
    if (!_vn_exchange(request, reply) || reply.tag() != VnMessage::kAcknowledged) {
        return false;
    }
    readPing(reply, withMac, oldPeer, out);
    return true;
}

}  // namespace

bool vnping(VnString& out) {
    VnApiRequest request(kVnPing);
    return ping(request, true, kOldSupervisor, out);
}

bool vnping(VnString& out, const VnString& host) {
    VnApiRequest request(kVnPing);
    request.host = host;
    return ping(request, true, kOldSupervisor, out);
}

bool vnpingwithin(VnString& out, int timeoutMs) {
    VnClient client;
    // For example, 2500 waits 2500 ms, while 0 or -1 falls back to the client_timeout setting.
    client.conversetimeout(timeoutMs > 0 ? timeoutMs : client.config().client_timeout());
    VnApiRequest request(kVnPing);
    request.client = &client;
    request.useTimeout = false;  // the client's own, set above
    return ping(request, true, kOldSupervisor, out);
}

bool vnsupervisorreplies(int timeoutMs) {
    VnClient client;
    client.conversetimeout(timeoutMs > 0 ? timeoutMs : client.config().client_timeout());
    VnApiRequest request(kVnPing);
    request.client = &client;
    request.useTimeout = false;  // the client's own, set above
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    // A failed exchange may still have brought an answer, so the client is asked afterwards; the
    // exchange has to run first for that to mean anything.
    return _vn_exchange(request, reply) || client.answered();
}

bool vnworkerping(const VnString& worker, VnString& out) {
    VnApiRequest request(kVnPing);
    request.peer = VnApiRequest::kWorker;
    request.host = worker;
    return ping(request, true, kOldWorker, out);
}

bool vnworkerpingwithin(const VnString& worker, VnString& out, int timeoutMs) {
    VnClient client;
    client.conversetimeout(timeoutMs > 0 ? timeoutMs : client.config().client_timeout());
    VnApiRequest request(kVnPing);
    request.peer = VnApiRequest::kWorker;
    request.host = worker;
    request.client = &client;
    request.useTimeout = false;  // the client's own, set above
    return ping(request, true, kOldWorker, out);
}

bool vnhostping(const VnString& host, int port, VnString& out) {
    VnApiRequest request(kVnPing);
    request.peer = VnApiRequest::kHostPort;
    request.host = host;
    request.port = port;
    // Without the hardware address the text is just the address, a space and the peer's own words.
    return ping(request, false, kOldWorker, out);
}

bool vntrigger(const VnString& event) {
    VnStringList events;
    // The text travels as a single list entry; nothing here splits it, even if it names several
    // events.
    events.push(new VnString(event));
    VnApiRequest request(kVnTrigger);
    request.content = &events;
    request.useTimeout = false;
    request.examineErrors = false;
    request.checks = VnApiRequest::kNoChecks;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    // Only a reply with another tag prints this message; a failed exchange has already returned
    // above.
    if (reply.tag() != VnMessage::kAcknowledged) {
        _vn_say("ERROR: couldn't execute event(s).");
        return false;
    }
    return true;
}

bool vnfarminfo(const VnString& text, VnStringList& list) {
    VnStringList topic;
    topic.push(new VnString(text));
    VnApiRequest request(kVnFarmInfo);
    // The request points to the local topic list, which therefore has to live until the fetch
    // returns.
    request.content = &topic;
    request.examineErrors = false;
    return _vn_fetch_list(request, list);
}

bool vnqueuetally(VnDataTableList& tables) {
    VnApiRequest request(kVnQueueTally);
    request.examineErrors = false;
    return _vn_fetch_list(request, tables);
}

bool vnqueuesummary(VnStringList& args, VnDataTableList& tables) {
    VnApiRequest request(kVnQueueSummary);
    request.content = &args;
    request.examineErrors = false;
    return _vn_fetch_list(request, tables);
}
