/*
 * Runs the request and reply exchange behind the API calls and keeps the settings they share.
 * _vn_exchange clears the thread's last failure, picks a client, sends the request to the chosen
 * peer and checks the reply before the caller sees it. The supervisor, time-out and log path are
 * shared by the process under one mutex, while errors are kept per thread. An error reply is
 * recorded for vnerror(); the other failures are noted for vnlastfailure().
 */
#include "api/VnApi.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "config/VnClientConfig.h"
#include "config/VnDefaults.h"
#include "core/VnClient.h"
#include "core/VnConnection.h"
#include "core/VnDiagnostics.h"
#include "core/VnOldError.h"
#include "core/VnPath.h"
#include "core/VnTime.h"

// Ends in a separator because the content type received is printed straight after it.
const char kVnListInvalid[] = "ERROR: list object returned invalid. - ";
const char kVnConfigInvalid[] = "ERROR: config object returned invalid. - ";

namespace {

// The settings every call reads. Guarded because the GUI changes the
// time-out around single calls while other threads issue theirs.
struct SharedState {
    std::mutex mutex;
    VnString supervisor;
    int timeout = 0;
    VnString clientLogpath;
};

SharedState& shared() {
    static SharedState* state = new SharedState();  // lives until exit, never destroyed mid-call
    return *state;
}

// One pair per thread, so a failing call in one thread does not overwrite what another is about to
// read.
thread_local VnError tApiError;
thread_local VnApiFailure tApiFailure;

// A reply that came back but cannot be used, as an error with its text.
VnError checkFailure(const char* text) {
    VnError e(VnError::kReplyText);
    e.set(VnString("ERROR"), VnString(text));
    return e;
}

// The frame's own time-out rule: the stored value when above 0, else the
// client_timeout setting of this call's client.
int effectiveTimeout(VnClient& client) {
    // The stored value is copied under the lock, which is released before the client's settings
    // are read. A stored 5000 is used as it is; 0 or a negative value falls back to
    // client_timeout.
    int stored;
    {
        std::lock_guard<std::mutex> lock(shared().mutex);
        stored = shared().timeout;
    }
    return stored > 0 ? stored : client.config().client_timeout();
}

bool converse(const VnApiRequest& request, VnClient& client, VnMessage& message, VnMessage& reply) {
    switch (request.peer) {
        case VnApiRequest::kWorker:
            return client.converseWorker(request.host, message, reply);
        case VnApiRequest::kSubSupervisor:
            return client.converseSubSupervisor(message, reply);
        case VnApiRequest::kHostPort:
            return client.converse(request.host, request.port, message, reply);
        case VnApiRequest::kSubSupervisorRetries:
            return client.converseSubSupervisorWithRetries(message, reply, request.retries);
        case VnApiRequest::kSupervisor:
        default:
            // A host in the request goes before the supervisor that exchangeOnce has set on the
            // client.
            if (request.host.length() > 0) {
                return client.converseSupervisor(request.host, message, reply);
            }
            return client.converseSupervisor(message, reply);
    }
}

void sayUnreachable(VnApiRequest::Unreachable kind) {
    switch (kind) {
        case VnApiRequest::kNoSupervisor:
            _vn_say("ERROR: unable to contact supervisor.");
            break;
        case VnApiRequest::kNoWorker:
            _vn_say("ERROR: unable to contact worker.");
            break;
        case VnApiRequest::kNoWorkerOut:
            _vn_say("Could not talk to worker", true);
            break;
        case VnApiRequest::kSilent:
        default:
            break;
    }
}

}  // namespace

// ---- shared state ----

void vnsettimeout(int ms) {
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().timeout = ms;
}

int vngettimeout() {
    {
        // The inner block frees the mutex before a client is built. The mutex is not recursive, so
        // nothing run under it may call these accessors again.
        std::lock_guard<std::mutex> lock(shared().mutex);
        if (shared().timeout > 0) {
            return shared().timeout;
        }
    }
    VnClient client;
    return client.config().client_timeout();
}

void vnsetsupervisor(const VnString& host) {
    const VnString copy(host);
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().supervisor = copy;
}

VnString vngetsupervisor() {
    // The returned copy is made before the guard unlocks, so no other thread can change the text
    // halfway through.
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().supervisor;
}

void vnsetclientlogpath(const VnString& path) {
    const VnString copy(path);
    std::lock_guard<std::mutex> lock(shared().mutex);
    shared().clientLogpath = copy;
}

VnString _vn_stored_clientlogpath() {
    std::lock_guard<std::mutex> lock(shared().mutex);
    return shared().clientLogpath;
}

VnString vngetclientlogpath() {
    const VnString stored = _vn_stored_clientlogpath();
    if (stored.length() > 0) {
        return stored;
    }
    VnClient client;
    return client.logpath();
}

// Refers to the calling thread's own object. _vn_exchange does not reset it, so an earlier error
// remains until another is recorded or the caller changes it; look at it only after a call has
// failed.
VnError& vnerror() {
    return tApiError;
}

const VnApiFailure& vnlastfailure() {
    return tApiFailure;
}

void _vn_clear_failure() {
    tApiFailure.answered = false;
    tApiFailure.error = VnError();
}

void _vn_note_failure(bool answered, const VnError& error) {
    tApiFailure.answered = answered;
    tApiFailure.error.copy(error);
}

// ---- utilities ----

VnString vnversion() {
    return VnString("7.5-0");
}

VnString vncurrentuser() {
    VnConnection::init();
    VnClient client;
    return client.currentuser();
}

VnString vncurrentdomain() {
    VnConnection::init();
    VnClient client;
    return client.currentdomain();
}

VnString vnthishostname() {
    VnConnection::init();
    char name[255];
    if (::gethostname(name, sizeof(name)) != 0) {
        return VnString("127.0.0.1");
    }
    name[sizeof(name) - 1] = '\0';  // a truncated name need not be terminated
    return VnString(name);
}

int vnsleep(int seconds) {
    // A negative count would become a huge unsigned one: -1 would turn into 4294967295 seconds.
    if (seconds <= 0) {
        return 0;
    }
    // sleep returns the seconds left when a signal cuts it short, so 10 interrupted after 4 gives
    // 6.
    return static_cast<int>(::sleep(static_cast<unsigned>(seconds)));
}

int vncurrenttime() {
    VnConnection::init();
    const VnString supervisor = vngetsupervisor();
    if (supervisor.length() > 0) {
        VnTime::syncToServer(supervisor);
    } else {
        VnTime::syncToServer();
    }
    VnTime now;
    now.setToNow();
    return now.value();
}

void _vn_init_api(const VnString& path, int levels) {
    vn_default_set_vndir(VnPath::chomp(path, levels), VN_DIR_LEVEL_API);
}

// ---- the frame ----

void _vn_say(const char* text, bool toStdout) {
    // The text is passed as an argument and not as the format, so a percent sign in it prints
    // unchanged.
    VnDiagnostics::format(toStdout ? VnDiagnostics::kDisplay : VnDiagnostics::kError, "%s\n", text);
}

// Chosen when the second argument is an int; a bool selects the overload above. Passing 1 for true
// would therefore print a 1 after the text on the error channel.
void _vn_say(const char* text, int code) {
    VnDiagnostics::format(VnDiagnostics::kError, "%s%d\n", text, code);
}

// For a reply that arrived but failed the checks, hence answered is true in both branches. With
// kVnListInvalid and content type 95 it prints "ERROR: list object returned invalid. - 95".
void _vn_say_unusable(const VnApiRequest& request, const VnMessage& reply) {
    if (reply.content() == nullptr) {
        _vn_say("ERROR: data returned blank");
        _vn_note_failure(true, VnError(2052));
    } else {
        _vn_say(request.invalidText, reply.contenttype());
        const VnString text = VnString(request.invalidText) + VnString(reply.contenttype());
        _vn_note_failure(true, checkFailure(text.value()));
    }
}

// Tries the old error type first and rebuilds it as a VnError, then takes a VnError as it is. The
// casts confirm the object's real class, so a content that only claims the old type falls through
// to the general error.
void _vn_record_error(const VnMessage& reply) {
    VnPack* content = reply.content();
    if (content != nullptr && reply.contenttype() == VnOldError::kType) {
        if (const auto* old = dynamic_cast<const VnOldError*>(content)) {
            VnError error(VnError::kReplyText);
            error.set(VnString("ERROR"), old->value());
            tApiError.copy(error);
            return;
        }
    }
    if (content != nullptr) {
        if (const auto* error = dynamic_cast<const VnError*>(content)) {
            tApiError.copy(*error);
            return;
        }
    }
    // No content, or a content that is no error at all: the peer said only
    // that something failed.
    tApiError.copy(VnError(2051));
}

namespace {
bool exchangeOnce(const VnApiRequest& request, VnMessage& reply);
}  // namespace

bool _vn_exchange(const VnApiRequest& request, VnMessage& reply) {
    // Cleared before anything can fail, so a successful call does not leave the previous call's
    // failure behind.
    _vn_clear_failure();
    try {
        return exchangeOnce(request, reply);
    } catch (const std::bad_alloc&) {
        // No allocation failure leaves an API function.
        reply.clear();
        _vn_note_failure(false, VnError(14));
        return false;
    }
}

namespace {

bool exchangeOnce(const VnApiRequest& request, VnMessage& reply) {
    std::unique_ptr<VnClient> own;
    // A client given by the caller is only borrowed. One made here lives in own until the function
    // returns, so its error can still be read after the conversation.
    VnClient* client = request.client;
    if (client == nullptr) {
        own.reset(new VnClient());
        client = own.get();
    }
    // Applied on every exchange, to a borrowed client as well, so a change of the shared
    // supervisor takes effect with the next call.
    client->setSupervisor(vngetsupervisor());
    if (request.useTimeout) {
        client->conversetimeout(effectiveTimeout(*client));
    }

    bool talked;
    {
        VnMessage message(request.tag);
        // The request only borrows the caller's record: detach it before the
        // message is destroyed, on every path.
        struct Detach {
            VnMessage& m;
            // detach is declared after message and so is destroyed before it, also when converse
            // throws.
            ~Detach() { m.release(); }
        } detach{message};
        if (request.content != nullptr) {
            message.content(request.content);
        }
        talked = converse(request, *client, message, reply);
    }

    if (!talked) {
        sayUnreachable(request.unreachable);
        // Starts from the client's own error, which stands when no answer came. After an answer, a
        // rejection replaces it, and a text is made up only if the client has no error to report,
        // so a failed conversation does not end as kNone.
        VnError why(client->error());
        if (client->answered()) {
            if (reply.tag() == VnMessage::kRejected) {
                why = VnError(1051);
            } else if (why.integervalue() == VnError::kNone) {
                why = checkFailure(reply.tag() == VnMessage::kRedirect
                                       ? "the reply redirected once too often"
                                       : "the peer answered that the request failed");
            }
        }
        _vn_note_failure(client->answered(), why);
        return false;
    }
    // The details go to vnerror() alone; the failure record stays as cleared at the start. Without
    // examineErrors an error reply goes through the checks below like any other.
    if (request.examineErrors && reply.tag() == VnMessage::kErrorReply) {
        _vn_record_error(reply);
        return false;
    }
    if (request.checks == VnApiRequest::kNoChecks) {
        return true;
    }
    // The null test comes first because the type test dereferences the content. kCheckType wants
    // both the type stated by the message and the object's own type to match: with 96 expected, a
    // message stating 96 around an object of type 95 is refused. Other checks need only some
    // content.
    if (reply.content() == nullptr || (request.checks == VnApiRequest::kCheckType &&
                                       (reply.contenttype() != request.expected ||
                                        reply.content()->type() != request.expected))) {
        _vn_say_unusable(request, reply);
        return false;
    }
    return true;
}

}  // namespace
