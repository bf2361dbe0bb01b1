/*
 * Carries messages between this host and the farm's supervisors and workers, with a reply or
 * one-way. Supervisor calls run through chain(), which uses a fixed supervisor if one is set and
 * otherwise tries configured hosts, a cached address and a discovery poll in turn, each attempt
 * passing through converse() and exchange(). These stamp, pack, send and decode, and leave their
 * outcome in error_, received_ and rejected_ for the callers. Those fields have no lock, so a
 * client belongs to one thread at a time, while process-wide overrides and the host identity are
 * guarded by mutexes or atomics.
 */
#include "core/VnClient.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <new>

#include "config/VnDefaults.h"
#include "config/VnEnv.h"
#include "core/VnCompress.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"
#include "core/VnDiagnostics.h"
#include "core/VnFile.h"
#include "core/VnInflateWindow.h"
#include "core/VnTags.h"

namespace {

// Where clients made without arguments read their settings. Unset: the
// machine's configuration file and the live process environment.
struct Source {
    VnString path;
    VnEnv environment;
};

// Process-wide overrides shared by all clients. mutex guards the other three fields; source is
// replaced as a whole and not edited in place, so a reader may go on using its copy of the pointer
// after the lock is gone.
struct Seams {
    std::mutex mutex;
    std::shared_ptr<const Source> source;
    bool tempdirSet = false;
    VnString tempdir;
};

Seams& seams() {
    // Not deleted, so code that still runs during static destruction at exit finds a live mutex
    // and settings.
    static Seams* const s = new Seams();
    return *s;
}

void sleepSeconds(int seconds) {
    VnTime::sleep_seconds(seconds);
}

std::atomic<VnClient::Pause> gPause{nullptr};
std::atomic<VnClient::Random> gRandom{nullptr};

constexpr std::uint32_t kModulus = 2147483647u;  // 2^31 - 1

std::shared_ptr<const Source> currentSource() {
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.source;
}

// Modification time (Unix seconds) of a per-user file in a shared folder,
// 0 unless it is a regular file of this user reached without a symbolic
// link: another user of /tmp must not be able to plant a supervisor for us.
long long ownedModified(const VnString& path) {
    struct stat st {};
    // lstat() describes a link itself, so a symbolic link fails the S_ISREG test below; stat()
    // would report on its target instead.
    if (::lstat(path.value(), &st) != 0) {
        return 0;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return 0;
    }
    return static_cast<long long>(st.st_mtime);
}

VnString systemError(int err) {
    char buf[256];
    const char* s = ::strerror_r(err, buf, sizeof buf);
    return VnString(s ? s : "unknown error");
}

bool listHas(const VnHostnameList& list, const VnString& host) {
    for (int i = 0; i < list.length(); ++i) {
        const VnHostname* h = list.get(i);
        if (h && h->host() == host) {
            return true;
        }
    }
    return false;
}

// A reply envelope made ready for the next frame: a content left from an
// earlier answer (a redirect, a failed host) must not pass as this one's.
void resetReply(VnMessage& reply) {
    reply.clear();
    reply = VnMessage();
}

}  // namespace

// ---------------------------------------------------------------- set-up

VnClient::VnClient() {
    const std::shared_ptr<const Source> source = currentSource();
    if (source) {
        config_.reset(new VnClientConfig(source->path, source->environment));
        configPath_ = source->path;
    } else {
        config_.reset(new VnClientConfig());
        configPath_ = vn_default_string(VN_DEFAULT_CLIENT_CONFIG);
    }
    init();
}

VnClient::VnClient(const VnString& configPath, const VnEnv& environment)
    : config_(new VnClientConfig(configPath, environment)), configPath_(configPath) {
    init();
}

VnClient::~VnClient() = default;

void VnClient::init() {
    VnConnection::init();
    reseed(static_cast<std::uint32_t>(::getpid()));
    timeout_ = kDefaultTimeout;
    rejected_ = false;
}

VnString VnClient::logpath() const {
    return config_->client_logpath();
}

// Applies to clients made after this call; existing ones keep the configuration they read in their
// constructor. The source is filled before it is published under the lock, so currentSource()
// cannot return a half-written one.
void VnClient::settings(const VnString& configPath, const VnEnv& environment) {
    auto source = std::make_shared<Source>();
    source->path = configPath;
    source->environment = environment;
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.source = source;
}

void VnClient::resetSettings() {
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.source.reset();
}

VnString VnClient::settingsPath() {
    const std::shared_ptr<const Source> source = currentSource();
    return source ? source->path : vn_default_string(VN_DEFAULT_CLIENT_CONFIG);
}

void VnClient::tempdir(const VnString& dir) {
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.tempdir = dir;
    s.tempdirSet = dir.length() > 0;
}

VnString VnClient::tempdir() {
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.tempdirSet ? s.tempdir : vn_default_string(VN_DEFAULT_SUPERVISOR_CACHE_DIR);
}

// The login in the name gives each user a separate file in a shared folder: with tempdir() at /tmp
// and the login render the path is /tmp/supervisor_render.tmp.
VnString VnClient::cachefile() {
    VnString path = tempdir();
    path += "/supervisor_";
    path += currentuser();
    path += ".tmp";
    return path;
}

void VnClient::pause(Pause p) {
    gPause = p;
}

void VnClient::random(Random r) {
    gRandom = r;
}

// ---------------------------------------------------------------- this host

namespace {

// What this host is does not change between two calls of one process: the
// login of a user id and the hardware address are looked up once (every
// conversation stamps them) and kept. A failed look-up is not kept, so its
// diagnostics come again at the next call.
struct Identity {
    std::mutex mutex;
    bool userKnown = false;
    uid_t uid = 0;
    VnString user;
    bool macKnown = false;
    VnMacAddress mac;
};

Identity& identity() {
    static Identity* id = new Identity();  // lives until exit
    return *id;
}

}  // namespace

VnString VnClient::currentuser() {
    VnConnection::init();
    const uid_t uid = ::getuid();
    Identity& known = identity();
    {
        std::lock_guard<std::mutex> guard(known.mutex);
        if (known.userKnown && known.uid == uid) {
            return known.user;
        }
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r() returns the error number itself, and 0 with a null found means that the user id
    // has no entry; the two cases get different messages below.
    const int rc = ::getpwuid_r(uid, &pw, buf, sizeof buf, &found);
    if (rc == 0 && found && found->pw_name) {
        VnString name(found->pw_name);
        std::lock_guard<std::mutex> guard(known.mutex);
        known.userKnown = true;
        known.uid = uid;
        known.user = name;
        return name;
    }
    VnDebug& d = *vn_debug_obj();
    if (rc != 0) {
        VnDiagnostics::format(VnDiagnostics::kError,
                              "ERROR: VnClient::currentuser(), on calling getpwuid(): %s\n",
                              systemError(rc).value());
    } else {
        d.lock();
        d.mark() << "WARNING: pw database entry not found for uid[" << static_cast<long long>(uid)
                 << "]"
                 << "\n";
        d.unlock();
    }
    d.lock();
    d.mark() << "ERROR: couldn't validate user's login."
             << "\n";
    d.unlock();
    return VnString();
}

namespace {

VnString hostDomain(const VnString& configured) {
    if (configured.length() > 0) {
        return configured;
    }
    char name[256];
    std::memset(name, 0, sizeof name);
    if (::getdomainname(name, sizeof name - 1) != 0) {
        name[0] = '\0';
    }
    if (name[0] == '\0' || std::strcmp(name, "(none)") == 0) {
        return VnString(".");
    }
    return VnString(name);
}

}  // namespace

// Reads the configuration anew on each call, so it follows a changed file or settings(), whereas
// stamp() uses the values its client was made with.
VnString VnClient::currentdomain() {
    VnConnection::init();
    const std::shared_ptr<const Source> source = currentSource();
    if (source) {
        VnClientConfig fresh(source->path, source->environment);
        return hostDomain(fresh.client_host_domain());
    }
    VnClientConfig fresh;
    return hostDomain(fresh.client_host_domain());
}

VnMacAddress VnClient::currentmacaddress() {
    Identity& known = identity();
    {
        std::lock_guard<std::mutex> guard(known.mutex);
        if (known.macKnown) {
            return known.mac;
        }
    }
    const VnMacAddress mac = VnConnection::primarymacaddress();
    if (!mac.blank()) {
        std::lock_guard<std::mutex> guard(known.mutex);
        known.macKnown = true;
        known.mac.copy(mac);
    }
    return mac;
}

VnTime VnClient::currenttime() {
    VnTime t;
    t.setToNow();
    return t;
}

void VnClient::stamp(VnMessage& request) {
    // The sender's identity is looked up once per client: one call does not
    // change user, host or interface, and the settings were read when this
    // client was made.
    if (!identityKnown_) {
        user_ = currentuser();
        hostdomain_ = hostDomain(config_->client_host_domain());
        mac_ = currentmacaddress();
        identityKnown_ = true;
    }
    request.user(user_);
    request.domain(hostdomain_);
    request.macaddress(mac_);
    // Taken afresh for each message, since joinDomain() may have set domain_ after the identity
    // was kept.
    request.vorndomain(farmDomain());
    request.vornregion(config_->vn_region());
}

// ---------------------------------------------------------------- helpers

std::uint32_t VnClient::draw() {
    // The pointer is loaded once, so that a concurrent random(nullptr) cannot slip in between the
    // test and the call. The mask keeps a supplied number within 0..2^31 - 1, which the scaling by
    // 2147483648.0 in randomPause() and chain() needs to stay below its upper bound.
    const Random r = gRandom;
    if (r) {
        return r() & 0x7fffffffu;
    }
    // Park and Miller's minimal standard generator: the client's own, so
    // that threads and other users of rand() do not disturb each other.
    seed_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed_) * 48271u) % kModulus);
    // With a seed of 1 the draws are 48271 and then 48271 * 48271 = 2330089441, less the modulus,
    // 182605794. The product is taken in 64 bits because later ones pass what 32 bits hold.
    return seed_;
}

// Folds any number into 1..kModulus - 1. Both 0 and kModulus become 1, because a seed of 0 would
// make draw() return 0 for ever.
void VnClient::reseed(std::uint32_t seed) {
    seed_ = seed % kModulus;
    if (seed_ == 0) {
        seed_ = 1;
    }
}

// Sleeps 1..most seconds and returns the number. draw() / 2^31 lies below 1, so the cast gives
// 0..most - 1: a draw of 1073741824 with most at 10 gives 5, and plus 1 that is 6 seconds.
int VnClient::randomPause(int most) {
    const double r = static_cast<double>(draw());
    const int seconds = static_cast<int>(r * most / 2147483648.0) + 1;
    sleepFor(seconds);
    return seconds;
}

void VnClient::sleepFor(int seconds) {
    const Pause p = gPause;
    (p ? p : sleepSeconds)(seconds);
}

void VnClient::debugLine(const VnString& line) {
    VnDebug& d = *vn_debug_obj();
    d.lock();
    d.mark() << line << "\n";
    d.unlock();
}

void VnClient::copyError(const VnConnection& c) {
    error_.copy(c.error());
}

// Logs lead and the error's text, keeps a copy in error_ and returns false, so that a failing call
// can end with it in one statement. The copy matters because e often belongs to a connection that
// is destroyed when the caller returns.
bool VnClient::failLine(const VnString& lead, const VnError& e) {
    VnString line(lead);
    line += e.value();
    line += ".";
    debugLine(line);
    // poll() passes error_ itself, which must not be copied onto itself.
    if (&e != &error_) {
        error_.copy(e);
    }
    return false;
}

bool VnClient::hasFarmDomain() const {
    return farmDomain().length() > 0;
}

const VnString& VnClient::farmDomain() const {
    return domain_.length() > 0 ? domain_ : config_->vn_domain();
}

// ---------------------------------------------------------------- converse

bool VnClient::converse(const VnString& host, int port, VnMessage& request, VnMessage& reply) {
    // Both flags describe the latest conversation, so they are cleared before anything can fail;
    // redirected() and withRetries() would otherwise act on an earlier host's answer.
    rejected_ = false;
    received_ = false;
    if (host.length() == 0) {
        return false;
    }
    try {
        return exchange(host, port, request, reply);
    } catch (const std::bad_alloc&) {
        // A request too big to pack or a reply too big to keep: a failure
        // with its reason, never an exception out of the library.
        request._clear();
        VnString lead("ERROR: unable to receive from ");
        lead += host;
        lead += " - ";
        return failLine(lead, VnError(14));
    }
}

bool VnClient::exchange(const VnString& host, int port, VnMessage& request, VnMessage& reply) {
    lastcontact_ = host;
    VnConnection c(host, port, VnConnection::kTcp, timeout_);
    if (!c.active()) {
        VnString lead("ERROR: unable to establish ");
        lead += c.stringtype();
        lead += " connection with ";
        lead += host;
        lead += " - ";
        return failLine(lead, c.error());
    }
    stamp(request);
    request.pack();
    const int sent = c.send(request.packContents(), request.packSize());
    // Called before the result of send() is looked at, so the failure path is covered too. chain()
    // may pass the same request on to another host, where it is stamped and packed again.
    request._clear();
    if (sent <= 0) {
        VnString lead("ERROR: unable to transmit to ");
        lead += host;
        lead += " - ";
        return failLine(lead, c.error());
    }
    int len = 0;
    // Decoded at once and dropped: into the memory this thread keeps for
    // replies, so a big reply does not take fresh memory every time; a big
    // one is inflated as it is decoded, never whole beside its records.
    VnInflateWindow window;
    // bytes lies in memory that this thread keeps, so it is not deleted here, unlike the buffers
    // that poll() gets from receive(). If window is active, the decoder reads from it instead of
    // from bytes.
    const char* bytes = c.receiveKept(len, &window);
    if (!bytes) {
        VnString lead("ERROR: unable to receive from ");
        lead += host;
        lead += " - ";
        return failLine(lead, c.error());
    }
    resetReply(reply);
    const int rc = window.active() ? reply.unpack(window) : reply.unpack(bytes, len);
    // finishStreamed() comes after unpack(), which reads from the window, and stands first in the
    // test so that it is called for a broken unpack as well. A reply that was not streamed skips
    // both checks.
    const bool whole =
        !window.active() || (c.finishStreamed(window) && rc != VnPack::kUnpackBroken);
    // Decoded: a big reply's bytes are not kept beside its records.
    VnCompress::giveBackLargeOutput();
    VnCompress::giveBackLargeInput();
    if (!whole) {
        // A damaged frame, as when it is inflated whole before: no reply,
        // and nothing of what was read of it.
        resetReply(reply);
        VnString lead("ERROR: unable to receive from ");
        lead += host;
        lead += " - ";
        return failLine(lead, c.error());
    }
    reply.address(c.address());
    c.release();
    if (rc == 1 || rc == 3) {
        // Not a message at all: a peer speaking something else.
        VnError bad(VnError::kReplyText);
        bad.set("ERROR", "reply is not a farm message");
        VnString lead("ERROR: unable to receive from ");
        lead += host;
        lead += " - ";
        return failLine(lead, bad);
    }
    if (rc == VnPack::kUnpackCut) {
        // Cut short rather than invent records: what was read is dropped.
        // A reply did come, though.
        resetReply(reply);
        received_ = true;
        VnError bad(VnError::kReplyText);
        bad.set("ERROR", VnString("reply of ") + VnString(len) +
                             " bytes would take more memory than its size allows");
        VnString lead("ERROR: unable to receive from ");
        lead += host;
        lead += " - ";
        return failLine(lead, bad);
    }
    received_ = true;
    const int tag = reply.tag();
    // Tags other than these two count as success, a redirect included; that is why chain() tests
    // redirected() before it looks at the result.
    if (tag != VnMessage::kFailed && tag != VnMessage::kRejected) {
        return true;
    }
    if (tag == VnMessage::kRejected) {
        VnString line("ERROR: max connections reached for ");
        line += host;
        line += " - connection rejected.";
        debugLine(line);
        // Tells withRetries() to leave out its own wait, since randomPause(10) below spends 1 to
        // 10 seconds already.
        rejected_ = true;
        copyError(c);
    }
    randomPause(10);
    return false;
}

bool VnClient::converseWorker(const VnString& host, VnMessage& request, VnMessage& reply) {
    return converse(host, config_->worker_port(), request, reply);
}

bool VnClient::converseWorkerWithRetries(const VnString& host, VnMessage& request, VnMessage& reply,
                                         int retries) {
    VnString failed("] to worker[");
    failed += host;
    failed += "] failed (worker down?)";
    return withRetries(
        retries, [&] { return converseWorker(host, request, reply); },
        VnString("WARNING: converseWorker() attempt["), failed);
}

bool VnClient::converseSubSupervisorWithRetries(VnMessage& request, VnMessage& reply, int retries) {
    return withRetries(
        retries, [&] { return converseSubSupervisor(request, reply); },
        VnString("WARNING: converseSubSupervisor() attempt["),
        VnString("] failed (supervisor down?)."));
}

// Stops at the first success: retries of 2 allows three attempts with up to two waits between
// them, and a negative value returns false without trying. The log line joins lead, the count and
// failed, as in attempt[1/3] failed (supervisor down?).
bool VnClient::withRetries(int retries, const std::function<bool()>& attempt, const VnString& lead,
                           const VnString& failed) {
    if (retries < 0) {
        return false;
    }
    const int attempts = retries + 1;
    for (int i = 1; i <= attempts; ++i) {
        reseed(static_cast<std::uint32_t>(std::time(nullptr)));
        // Drawn before the attempt, because chain() and randomPause() draw from the same sequence.
        // With the built-in generator the wait thus depends only on the second in which this
        // attempt began.
        const std::uint32_t r = draw();
        if (attempt()) {
            return true;
        }
        VnString line(lead);
        line += i;
        line += "/";
        line += attempts;
        line += failed;
        debugLine(line);
        if (i < attempts && !rejected_) {
            // Between 5 and 10 seconds: a draw of 48271 leaves 1 when divided by 6, so the wait is
            // 6.
            const int s = 5 + static_cast<int>(r % 6);
            VnString wait("WARNING:: retrying in [");
            wait += s;
            wait += "] seconds.";
            debugLine(wait);
            sleepFor(s);
        }
    }
    return false;
}

// ---------------------------------------------------------------- the chain

bool VnClient::converseSupervisor(VnMessage& request, VnMessage& reply) {
    return chain(config_->supervisor_port(), request, reply);
}

// The given host gets the first try; if that fails, the usual search follows and may ask the same
// host again if it is configured.
bool VnClient::converseSupervisor(const VnString& host, VnMessage& request, VnMessage& reply) {
    if (converse(host, config_->supervisor_port(), request, reply)) {
        return true;
    }
    return chain(config_->supervisor_port(), request, reply);
}

bool VnClient::converseSubSupervisor(VnMessage& request, VnMessage& reply) {
    return chain(config_->supervisor_sub_port(), request, reply);
}

bool VnClient::converseSubSupervisor(const VnString& host, VnMessage& request, VnMessage& reply) {
    if (converse(host, config_->supervisor_sub_port(), request, reply)) {
        return true;
    }
    return chain(config_->supervisor_sub_port(), request, reply);
}

// received_ is tested first because reply may still hold the message of an earlier host when the
// latest one did not answer.
bool VnClient::redirected(const VnMessage& reply) const {
    return received_ && reply.tag() == VnMessage::kRedirect;
}

// Repeats the request at the host the redirect names, on the port of the original call. One hop is
// followed: a redirect in that host's answer is returned to the caller as it came.
bool VnClient::redirect(int port, VnMessage& request, VnMessage& reply) {
    const VnPack* content = reply.content();
    // The declared type and the object's own type must both match before the cast below; a
    // redirect without a host name counts as a failure.
    if (!content || reply.contenttype() != VnHostname::kType ||
        content->type() != VnHostname::kType) {
        return false;
    }
    // Taken out before converse() resets reply, which would drop the content that holds the name.
    const VnString host = static_cast<const VnHostname*>(content)->host();
    // The redirect's own port is not used: the supervisor names a host.
    return converse(host, port, request, reply);
}

// Returns at the first host that gives a usable answer or a redirect. On false, reply may still
// hold a failed or rejected message from a host that did answer, so it is not to be read as a
// result.
bool VnClient::chain(int port, VnMessage& request, VnMessage& reply) {
    request.vorndomain(farmDomain());
    // A fixed supervisor is the sole host asked: its failure is final, and a redirect from it is
    // returned as an ordinary answer.
    if (supervisor_.length() > 0) {
        return converse(supervisor_, port, request, reply);
    }
    const VnHostnameList& hosts = config_->supervisor_hosts();
    const int n = hosts.length();
    // With neither hosts nor a domain the search ends here, before the cache file is looked at.
    if (n == 0 && !hasFarmDomain()) {
        VnDiagnostics::write(VnDiagnostics::kError,
                             "WARNING: vn_supervisor/vn_domain undefined in vn.conf or "
                             "VN_SUPERVISOR/VN_DOMAIN undefined in  environment.\n");
        return false;
    }
    if (n > 0) {
        // Starts at a random entry and wraps round, so that each slot comes up at most once and
        // clients spread over the list: with n at 3 a draw of 1500000000 gives 4500000000 /
        // 2147483648 = 2.09, so the order is 2, 0, 1.
        const int start = static_cast<int>(static_cast<double>(draw()) * n / 2147483648.0);
        for (int k = 0; k < n; ++k) {
            const VnHostname* entry = hosts.get((start + k) % n);
            if (!entry) {
                continue;
            }
            const int p = entry->port() != 0 ? entry->port() : port;
            const bool ok = converse(entry->host(), p, request, reply);
            // A redirect ends the walk over the list, and the outcome at the one host it names is
            // final.
            if (redirected(reply)) {
                return redirect(port, request, reply);
            }
            if (ok) {
                return true;
            }
        }
    }
    const VnString cached = cachedSupervisor();
    if (cached.length() > 0) {
        const bool ok = converse(cached, port, request, reply);
        if (redirected(reply)) {
            return redirect(port, request, reply);
        }
        if (ok) {
            return true;
        }
    }
    if (!hasFarmDomain()) {
        return false;
    }
    VnMessage answer;
    if (!discover(port, answer)) {
        return false;
    }
    // The answer matters for its sender's address alone, which poll() took from the connection;
    // the real request follows through converse().
    const VnString found = answer.address().stringvalue();
    rememberSupervisor(found);
    const bool ok = converse(found, port, request, reply);
    if (redirected(reply)) {
        return redirect(port, request, reply);
    }
    return ok;
}

// Returns the supervisor address from the cache file, or an empty string when the file is absent,
// not ours, outdated or unreadable, which chain() and chainOneWay() take as having no cache.
VnString VnClient::cachedSupervisor() const {
    const VnString path = cachefile();
    const long long modified = ownedModified(path);
    if (modified == 0) {
        return VnString();
    }
    const long long conf = VnFile::modified(configPath_);
    // A cache no newer than the configuration file is dropped, since the settings may have changed
    // after it was written. Equal times count as outdated because whole seconds cannot show which
    // came first.
    if (modified <= conf) {
        return VnString();
    }
    const long long age = currenttime().unixvalue() - modified;
    if (age >= kCacheLifetime) {
        return VnString();
    }
    VnString text;
    if (!VnFile::loadowned(path, text)) {
        return VnString();
    }
    return text;
}

// Keeps a discovered address twice: in this client's configuration for its later calls, and in the
// cache file for other clients of the same user. listHas() prevents a second entry for an address
// already listed.
void VnClient::rememberSupervisor(const VnString& address) {
    if (!listHas(config_->supervisor_hosts(), address)) {
        config_->add_supervisor_host(new VnHostname(address));
    }
    VnFile::saveowned(cachefile(), address);
}

bool VnClient::discover(int port, VnMessage& answer) {
    VnMessage request(VnMessage::kDiscovery);
    request.vorndomain(farmDomain());
    request.vornregion(config_->vn_region());
    VnDomain* content = new VnDomain(config_->vn_domain(), config_->vn_region(), -1);
    request.content(content);
    return poll(port, request, answer);
}

// ---------------------------------------------------------------- one-way

bool VnClient::oneWay(bool datagram, const VnString& host, int port, VnMessage& message) {
    return datagram ? telegram(host, port, message) : transmit(host, port, message);
}

// The same search as chain(), but without a reply there is no redirect to follow, and success
// means that the message was sent, not that it was handled. The cache is consulted even when
// neither hosts nor a domain are configured.
bool VnClient::chainOneWay(int port, VnMessage& message, bool datagram) {
    message.vorndomain(farmDomain());
    if (supervisor_.length() > 0) {
        return oneWay(datagram, supervisor_, port, message);
    }
    const VnHostnameList& hosts = config_->supervisor_hosts();
    const int n = hosts.length();
    if (n > 0) {
        const int start = static_cast<int>(static_cast<double>(draw()) * n / 2147483648.0);
        for (int k = 0; k < n; ++k) {
            const VnHostname* entry = hosts.get((start + k) % n);
            if (!entry) {
                continue;
            }
            const int p = entry->port() != 0 ? entry->port() : port;
            // A datagram send can succeed without anyone listening, so in that mode the first host
            // that can be sent to ends the search.
            if (oneWay(datagram, entry->host(), p, message)) {
                return true;
            }
        }
    }
    const VnString cached = cachedSupervisor();
    if (cached.length() > 0 && oneWay(datagram, cached, port, message)) {
        return true;
    }
    if (!hasFarmDomain()) {
        return false;
    }
    VnMessage answer;
    if (!discover(port, answer)) {
        return false;
    }
    const VnString found = answer.address().stringvalue();
    rememberSupervisor(found);
    return oneWay(datagram, found, port, message);
}

bool VnClient::transmit(const VnString& host, int port, VnMessage& message) {
    if (host.length() == 0) {
        return false;
    }
    lastcontact_ = host;
    VnConnection c(host, port, VnConnection::kTcp, kDefaultTimeout);
    bool ok = false;
    if (c.active()) {
        stamp(message);
        message.pack();
        ok = c.send(message.packContents(), message.packSize()) > 0;
        message._clear();
    }
    // Taken on success as well, so that error_ speaks of this connection and not of an earlier
    // one.
    copyError(c);
    return ok;
}

bool VnClient::transmitWorker(const VnString& host, VnMessage& message) {
    return transmit(host, config_->worker_port(), message);
}

bool VnClient::transmitSupervisor(VnMessage& message) {
    return chainOneWay(config_->supervisor_port(), message, false);
}

bool VnClient::telegram(const VnString& host, int port, VnMessage& message) {
    // An empty host is how broadcast() and poll() open a connection without a particular peer, so
    // it is refused here.
    if (host.length() == 0) {
        return false;
    }
    VnConnection c(host, port, VnConnection::kUdp, kDefaultTimeout);
    stamp(message);
    message.pack();
    const bool ok = c.send(message.packContents(), message.packSize()) > 0;
    message._clear();
    copyError(c);
    return ok;
}

bool VnClient::telegramWorker(const VnString& host, VnMessage& message) {
    return telegram(host, config_->worker_port(), message);
}

bool VnClient::telegramSupervisor(VnMessage& message) {
    return chainOneWay(config_->supervisor_port(), message, true);
}

bool VnClient::telegramSubSupervisor(VnMessage& message) {
    return chainOneWay(config_->supervisor_sub_port(), message, true);
}

bool VnClient::broadcast(int port, VnMessage& message) {
    VnConnection c(VnString(), port, VnConnection::kUdp, kDefaultTimeout);
    stamp(message);
    message.pack();
    const bool ok = c.send(message.packContents(), message.packSize()) > 0;
    message._clear();
    copyError(c);
    return ok;
}

// ---------------------------------------------------------------- discovery

bool VnClient::poll(int port, VnMessage& request, VnMessage& reply) {
    rejected_ = false;
    VnConnection c(VnString(), port, VnConnection::kUdp, kDefaultTimeout);
    // Each send is followed by a wait of a sixth of the usual timeout, 10 for a timeout_ of 60.
    // The request goes out up to kPollSends times because a datagram can be lost.
    c.timeout(timeout_ / 6);
    stamp(request);
    request.pack();
    char* bytes = nullptr;
    int len = 0;
    for (int attempt = 0; attempt < kPollSends && !bytes; ++attempt) {
        // A datagram received earlier points the connection at its sender.
        c.host(VnString());
        c.port(port);
        if (c.send(request.packContents(), request.packSize()) <= 0) {
            request._clear();
            return failLine(VnString("ERROR: "), c.error());
        }
        // Here receive() hands over a buffer that this method must delete, which it does right
        // after unpacking.
        bytes = c.receive(len);
    }
    request._clear();
    if (!bytes) {
        return failLine(VnString("ERROR: "), c.error());
    }
    resetReply(reply);
    const int rc = reply.unpack(bytes, len);
    delete[] bytes;
    // chain() and chainOneWay() connect to this address after a discovery, so it is taken from the
    // connection, which points at the sender of the datagram just received.
    reply.address(c.address());
    c.release();
    if (rc == 1 || rc == 3 || rc == VnPack::kUnpackCut) {
        error_ = VnError(VnError::kReplyText);
        error_.set("ERROR", "answer is not a farm message");
        return failLine(VnString("ERROR: "), error_);
    }
    const int tag = reply.tag();
    if (tag == VnMessage::kFailed) {
        randomPause(20);
        return false;
    }
    if (tag == VnMessage::kRejected) {
        debugLine(VnString("ERROR: max connections reached."));
        rejected_ = true;
        copyError(c);
        randomPause(10);
        return false;
    }
    return true;
}

// Collects the answers of several hosts. The request is repeated until a first datagram arrives,
// then reading goes on until receive() returns nothing. replies is added to and not cleared, so it
// must come in empty if the result is to speak for this poll alone.
bool VnClient::poll(int port, VnMessage& request, VnMessageList& replies) {
    rejected_ = false;
    VnConnection c(VnString(), port, VnConnection::kUdp, kDefaultTimeout);
    c.timeout(timeout_ / 6);
    stamp(request);
    request.pack();
    char* bytes = nullptr;
    int len = 0;
    for (int attempt = 0; attempt < kPollSends && !bytes; ++attempt) {
        c.host(VnString());
        c.port(port);
        if (c.send(request.packContents(), request.packSize()) <= 0) {
            request._clear();
            return failLine(VnString("ERROR: "), c.error());
        }
        bytes = c.receive(len);
    }
    request._clear();
    // One burst: read until the line goes quiet. Every datagram takes one
    // receive, and the kernel's queue is finite, so this ends.
    while (bytes) {
        VnMessage* m = new VnMessage();
        const int rc = m->unpack(bytes, len);
        delete[] bytes;
        m->address(c.address());
        // An unusable datagram is dropped without ending the burst, so one bad sender does not
        // hide the others.
        if (rc == 1 || rc == 3 || rc == VnPack::kUnpackCut || m->tag() == VnMessage::kFailed ||
            m->tag() == VnMessage::kRejected) {
            delete m;
        } else {
            replies.push(m);
        }
        bytes = c.receive(len);
    }
    if (replies.length() > 0) {
        return true;
    }
    return failLine(VnString("ERROR: "), c.error());
}

// Lists supervisors, by default just those configured; force, or an empty configuration, starts a
// network search. After a search true says that the sends worked, and list may still be empty when
// nobody answered.
bool VnClient::findSupervisor(VnHostnameList& list, bool force) {
    const VnHostnameList& hosts = config_->supervisor_hosts();
    if (hosts.length() > 0 && !force) {
        list.copy(hosts);
        debugLine(VnString(
            "INFO: findSupervisor() skipping detection... returning supervisor_host defined in "
            "vn.conf"));
        return true;
    }
    const int port = config_->supervisor_port();
    VnMessage request(VnMessage::kDiscovery);
    request.content(new VnDomain(farmDomain(), config_->vn_region()));
    stamp(request);
    request.pack();
    VnConnection c(VnString(), port, VnConnection::kUdp, kFindWait);
    c.timeout(kFindWait);
    bool ok = true;
    // Each round sends to everyone and then reads one datagram, so a search adds at most
    // kFindRounds hosts.
    for (int round = 0; round < kFindRounds && ok; ++round) {
        c.host(VnString());
        c.port(port);
        ok = c.send(request.packContents(), request.packSize()) > 0;
        // Configured hosts are also asked directly, because a broadcast normally stays within the
        // local network.
        for (int i = 0; ok && i < hosts.length(); ++i) {
            const VnHostname* h = hosts.get(i);
            if (!h) {
                continue;
            }
            c.host(h->host());
            c.port(port);
            ok = c.send(request.packContents(), request.packSize()) > 0;
        }
        if (!ok) {
            break;
        }
        int len = 0;
        char* bytes = c.receive(len);
        if (!bytes) {
            continue;
        }
        VnMessage m;
        const int rc = m.unpack(bytes, len);
        delete[] bytes;
        if (rc == 1 || rc == 3 || rc == VnPack::kUnpackCut) {
            continue;
        }
        const VnString from = c.address().stringvalue();
        const VnPack* content = m.content();
        if (content && m.contenttype() == VnDomain::kType && content->type() == VnDomain::kType &&
            !listHas(list, from)) {
            list.push(new VnHostname(from, 0, static_cast<const VnDomain*>(content)->id()));
        }
    }
    request._clear();
    if (!ok) {
        // Supervisors found in earlier rounds stay in list even though the result is false.
        return failLine(VnString("ERROR: "), c.error());
    }
    return true;
}

// Obtains a domain for a client that has none; a configured or already joined domain makes it
// return false at once. Only the fixed supervisor or the configured hosts are asked, without the
// cache or discovery.
bool VnClient::joinDomain(VnDomain& domain) {
    if (config_->vn_domain().length() > 0 || domain_.length() > 0) {
        return false;
    }
    // Checks that the content really is a VnDomain before casting, then fills the caller's object
    // and domain_. From there on farmDomain() returns the new domain, if it is not empty, and
    // stamp() writes it into later messages.
    auto accept = [&](VnMessage& reply) {
        const VnPack* content = reply.content();
        if (!content || reply.contenttype() != VnDomain::kType ||
            content->type() != VnDomain::kType) {
            return false;
        }
        domain.copy(*static_cast<const VnDomain*>(content));
        domain_ = domain.value();
        return true;
    };
    const int port = config_->supervisor_port();
    if (supervisor_.length() > 0) {
        VnMessage request(VnMessage::kJoinDomain);
        VnMessage reply;
        return converse(supervisor_, port, request, reply) && accept(reply);
    }
    const VnHostnameList& hosts = config_->supervisor_hosts();
    const int n = hosts.length();
    if (n == 0) {
        return false;
    }
    const int start = static_cast<int>(static_cast<double>(draw()) * n / 2147483648.0);
    for (int k = 0; k < n; ++k) {
        const VnHostname* entry = hosts.get((start + k) % n);
        if (!entry) {
            continue;
        }
        VnMessage request(VnMessage::kJoinDomain);
        VnMessage reply;
        const int p = entry->port() != 0 ? entry->port() : port;
        // accept() runs only after a successful conversation; an answer with another kind of
        // content moves the loop on to the next host.
        if (converse(entry->host(), p, request, reply) && accept(reply)) {
            return true;
        }
    }
    return false;
}

// Sends request to each configured host in order, without stopping at the first answer. The result
// says that there were hosts to try, not that one answered, and reply is shared, so a later answer
// replaces an earlier one.
bool VnClient::meetSupervisor(VnMessage& request, VnMessage& reply) {
    const VnHostnameList& hosts = config_->supervisor_hosts();
    if (hosts.length() == 0) {
        return false;
    }
    const int saved = timeout_;
    // converse() takes its timeout from timeout_, so the field is swapped for the loop and put
    // back afterwards.
    timeout_ = kMeetTimeout;
    const int port = config_->supervisor_port();
    for (int i = 0; i < hosts.length(); ++i) {
        const VnHostname* entry = hosts.get(i);
        if (entry) {
            converse(entry->host(), entry->port() != 0 ? entry->port() : port, request, reply);
        }
    }
    timeout_ = saved;
    return true;
}

// ---------------------------------------------------------------- clock

bool VnClient::supervisorTime(const VnString& host, VnTime& time, bool& hasTime) {
    // There are two results: the return value says whether a supervisor answered, hasTime whether
    // the answer carried a time. time is left alone unless hasTime is true, so check hasTime
    // before using it.
    hasTime = false;
    VnClient client;
    VnMessage request(kVnTime);
    VnMessage reply;
    const bool ok = host.length() > 0 ? client.converseSupervisor(host, request, reply)
                                      : client.converseSupervisor(request, reply);
    if (!ok) {
        return false;
    }
    const VnPack* content = reply.content();
    if (content && reply.contenttype() == VnTime::kType && content->type() == VnTime::kType) {
        time.copy(*static_cast<const VnTime*>(content));
        hasTime = true;
    }
    return true;
}
