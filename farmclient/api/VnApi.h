#pragma once

// The frame that every synchronous API function follows, and the client
// state that all of them share.
//
// One call: a fresh VnClient (so changed settings take effect at the next
// call), pointed at the stored supervisor, given the stored time-out (or the
// client_timeout setting); one request message that borrows the caller's
// record; one conversation; then the reply checks (error reply, no content,
// content of another class) and the hand-over of the reply's records to the
// caller's list, appended after what it held. Families call
// _vn_exchange / _vn_fetch_list / _vn_fetch_record and never repeat the frame.
//
// Threads: the supervisor, the time-out and the log root are guarded by one
// mutex, so a call made while another thread changes them sees either the
// old or the new value, never a torn one. The last error reported by a peer
// (vnerror) is kept per thread: each thread reads the error of its own
// calls.

#include <memory>
#include <new>
#include <type_traits>

#include "core/VnError.h"
#include "core/VnMessage.h"
#include "core/VnString.h"

class VnClient;
class VnPack;

// ---- shared state ----
// Milliseconds; 0 or below returns to the client_timeout setting.
void vnsettimeout(int ms);
// The stored time-out when above 0, else client_timeout of fresh settings.
int vngettimeout();
// The supervisor every supervisor conversation is pointed at; empty: the
// conversation finds the supervisor itself.
void vnsetsupervisor(const VnString& host);
// The stored supervisor (empty while discovery is in force), as a copy: the
// stored text may change on another thread.
VnString vngetsupervisor();
// The log root of the log functions; "USE_SUPERVISOR" fetches every log
// through the supervisor.
void vnsetclientlogpath(const VnString& path);
// The stored log root when set, else the client_logpath setting.
VnString vngetclientlogpath();
// The stored log root as set (empty when unset).
VnString _vn_stored_clientlogpath();
// The last error that a supervisor or worker reported to an API call of
// this thread; code -1 while none has come. A later success keeps it.
VnError& vnerror();

// Why the last failed API call of this thread failed when no peer error
// reply explains it: the conversation's own error (connection, time-out, a
// reply that was cut or is no farm message), or the check the reply did not
// pass (blank, another class, a refusal); code -1 while none. answered
// tells whether a reply arrived at all. Cleared by _vn_clear_failure().
struct VnApiFailure {
    bool answered = false;
    VnError error;
};
const VnApiFailure& vnlastfailure();
void _vn_clear_failure();
// Records why a call failed (the frame does this itself).
void _vn_note_failure(bool answered, const VnError& error);

// ---- utilities ----
VnString vnversion();
VnString vncurrentuser();
VnString vncurrentdomain();
// The system host name; "127.0.0.1" when it cannot be read.
VnString vnthishostname();
// Whole seconds; returns the seconds left unslept.
int vnsleep(int seconds);
// The farm time after synchronising the clock with the stored supervisor.
int vncurrenttime();
// Offers the path without its last `levels` components as the installation
// directory (at the API's priority).
void _vn_init_api(const VnString& path, int levels);

// ---- the frame ----

// Text of the reply-type diagnostics; the content type code follows.
extern const char kVnListInvalid[];    // "ERROR: list object returned invalid. - "
extern const char kVnConfigInvalid[];  // "ERROR: config object returned invalid. - "

struct VnApiRequest {
    enum Peer {
        kSupervisor,            // supervisor port (host: another supervisor)
        kWorker,                // host on the worker port
        kSubSupervisor,         // the running jobs' supervisor port
        kSubSupervisorRetries,  // the same, retried `retries` more times
        kHostPort,              // host on `port` (any peer that answers the protocol)
    };
    // What a failed conversation writes.
    enum Unreachable {
        kSilent,
        kNoSupervisor,  // "ERROR: unable to contact supervisor." (stderr)
        kNoWorker,      // "ERROR: unable to contact worker." (stderr)
        kNoWorkerOut,   // "Could not talk to worker" (stdout)
    };
    // Reply checks after an error reply has been looked at.
    enum Checks {
        kCheckType,   // content required, of class `expected`
        kCheckBlank,  // content required, any class
        kNoChecks,    // the caller looks at the reply itself
    };

    explicit VnApiRequest(int requestTag) : tag(requestTag) {}

    int tag;
    VnPack* content = nullptr;  // borrowed; detached before the call returns
    int expected = 0;           // type code the reply content must have
    Peer peer = kSupervisor;
    VnString host;  // worker name, or an explicit supervisor
    int port = 0;   // with kHostPort
    int retries = 0;
    bool useTimeout = true;     // false: the client's own 30000 ms
    bool examineErrors = true;  // tag 4 records vnerror() and fails
    Unreachable unreachable = kSilent;
    Checks checks = kCheckType;
    const char* invalidText = kVnListInvalid;
    // A client the caller made for this call (for example after reading its
    // settings); null: the frame makes its own.
    VnClient* client = nullptr;
};

// Writes one diagnostic line to standard error (stdout when toStdout) and
// flushes.
void _vn_say(const char* text, bool toStdout = false);
// "<text><code>" as one line on standard error.
void _vn_say(const char* text, int code);

// The blank or invalid line for a reply whose content cannot be used (for
// callers that skipped the frame's own checks).
void _vn_say_unusable(const VnApiRequest& request, const VnMessage& reply);

// Steps 1-10 of the frame: true when the conversation succeeded, no error
// reply was recorded and the reply passed the requested checks; reply then
// holds the peer's message (and, with kCheckType, a content of that class).
bool _vn_exchange(const VnApiRequest& request, VnMessage& reply);

// Records an error reply (tag 4) into vnerror(): an old-style text becomes
// code 100000 with the text as its message, an error record is copied whole,
// no content (or content of another class) becomes code 2051.
void _vn_record_error(const VnMessage& reply);

// Moves the elements of from, front first, to the end of to; stops at the
// first empty slot. Returns how many moved.
template <typename List>
int _vn_move_records(List& from, List& to) {
    int moved = 0;
    while (from.length() > 0) {
        auto* e = from.shift();
        if (e == nullptr) {
            break;
        }
        to.push(e);
        ++moved;
    }
    return moved;
}

// One exchange whose reply is a list of List's class: the records are
// appended to out, which keeps what it held (also on failure).
template <typename List>
bool _vn_fetch_list(VnApiRequest request, List& out) {
    request.expected = List::kType;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    List* list = _vn_content_as<List>(reply);
    if (list == nullptr) {
        _vn_say_unusable(request, reply);
        return false;
    }
    try {
        _vn_move_records(*list, out);
    } catch (const std::bad_alloc&) {
        _vn_note_failure(true, VnError(14));
        return false;
    }
    return true;
}

// _vn_fetch_list with each record of the reply handed to sink as soon as it
// has been read (VnRecordSink, core/VnList.h) instead of gathered in a list
// first. On false what the sink took belongs to no answer: the caller drops
// it.
template <typename List, typename Sink>
bool _vn_fetch_each(VnApiRequest request, Sink& sink) {
    const typename List::SinkScope scope(sink);
    List rest;
    if (!_vn_fetch_list(std::move(request), rest)) {
        return false;
    }
    // Records the reply's list kept after all (none when it was the
    // message's content) follow in their order.
    while (rest.length() > 0) {
        std::unique_ptr<std::remove_pointer_t<decltype(rest.shift())>> e(rest.shift());
        if (!e) {
            break;
        }
        sink.take(std::move(e));
    }
    return true;
}

// One exchange whose reply is a single record of Record's class, copied into
// out (every field replaced).
template <typename Record>
bool _vn_fetch_record(VnApiRequest request, Record& out) {
    request.expected = Record::kType;
    VnMessage reply;
    if (!_vn_exchange(request, reply)) {
        return false;
    }
    Record* record = _vn_content_as<Record>(reply);
    if (record == nullptr) {
        _vn_say_unusable(request, reply);
        return false;
    }
    try {
        out.copy(*record);
    } catch (const std::bad_alloc&) {
        _vn_note_failure(true, VnError(14));
        return false;
    }
    return true;
}
