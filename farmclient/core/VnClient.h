#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "config/VnClientConfig.h"
#include "core/VnBase.h"
#include "core/VnDomain.h"
#include "core/VnError.h"
#include "core/VnHostnameList.h"
#include "core/VnMacAddress.h"
#include "core/VnMessage.h"
#include "core/VnMessageList.h"
#include "core/VnString.h"
#include "core/VnTime.h"

class VnConnection;
class VnEnv;

// The library's one way of talking to the farm. An API function makes a
// client on the stack for one call, sets the supervisor and the time-out,
// and runs one exchange:
//
//     VnClient client;
//     client.setSupervisor(host);            // empty: find it
//     client.conversetimeout(ms);
//     VnMessage request(tag), reply;
//     request.content(&record);              // borrowed ...
//     bool ok = client.converseSupervisor(request, reply);
//     request.content(nullptr);              // ... and handed back
//
// Every exchange opens a connection of its own and closes it again. Finding
// the supervisor: a host set with setSupervisor() wins; otherwise the
// configured hosts are tried from a random start, then the supervisor that
// the last discovery found (a per-user cache file), then a discovery
// broadcast into the farm domain. A supervisor may redirect (reply tag 7
// naming a host); the chain follows one redirect. A refused (tag 5) or
// failed (tag 0) reply costs a random pause before false comes back.
//
// Nothing throws: results are flags, error() holds the connection error of
// the last failed exchange, diagnostics go to the debug stream.
//
// A client belongs to one thread. The process-wide seams below (where
// settings come from, the cache folder, pauses, randomness) are guarded and
// may be changed from any thread; tests use them to run against their own
// peers in milliseconds.
class VnClient : public VnBase {
public:
    enum { kType = 74 };
    enum {
        kDefaultTimeout = 30000,
        kPollSends = 6,
        kFindRounds = 100,
        kFindWait = 50,
        kMeetTimeout = 4,
        kCacheLifetime = 600,
    };

    // Settings from the process-wide source (see settings()).
    VnClient();
    // Settings from this file and environment snapshot.
    VnClient(const VnString& configPath, const VnEnv& environment);
    VnClient(const VnClient&) = delete;
    VnClient& operator=(const VnClient&) = delete;
    ~VnClient() override;

    int type() const override { return kType; }
    virtual VnString nametag() const { return VnString("VnClient"); }

    // ---- state ----
    void conversetimeout(int ms) { timeout_ = ms; }
    int conversetimeout() const { return timeout_; }
    void setSupervisor(const VnString& host) { supervisor_ = host; }
    const VnString& supervisor() const { return supervisor_; }
    void setDomain(const VnString& domain) { domain_ = domain; }
    const VnString& domain() const { return domain_; }
    bool rejected() const { return rejected_; }
    const VnError& error() const { return error_; }
    // True when the last converse() got a farm message back (that may
    // still have been a failure, a refusal or a redirect).
    bool answered() const { return received_; }
    const VnString& lastcontact() const { return lastcontact_; }
    VnString logpath() const;
    const VnHostnameList& supe_list() const { return config_->supervisor_hosts(); }
    VnClientConfig& config() { return *config_; }
    const VnClientConfig& config() const { return *config_; }

    // ---- this host (no client needed) ----
    // Login name of the real user; empty (with a diagnostic) when the
    // password database has no entry.
    static VnString currentuser();
    // The client host domain setting, else the system's domain name; "(none)"
    // and an empty name read ".".
    static VnString currentdomain();
    static VnMacAddress currentmacaddress();
    static VnTime currenttime();

    // ---- request and reply ----
    bool converse(const VnString& host, int port, VnMessage& request, VnMessage& reply);
    bool converseWorker(const VnString& host, VnMessage& request, VnMessage& reply);
    bool converseWorkerWithRetries(const VnString& host, VnMessage& request, VnMessage& reply,
                                   int retries);
    bool converseSupervisor(VnMessage& request, VnMessage& reply);
    bool converseSupervisor(const VnString& host, VnMessage& request, VnMessage& reply);
    bool converseSubSupervisor(VnMessage& request, VnMessage& reply);
    bool converseSubSupervisor(const VnString& host, VnMessage& request, VnMessage& reply);
    bool converseSubSupervisorWithRetries(VnMessage& request, VnMessage& reply, int retries);

    // ---- one-way ----
    bool transmit(const VnString& host, int port, VnMessage& message);
    bool transmitWorker(const VnString& host, VnMessage& message);
    bool transmitSupervisor(VnMessage& message);
    bool telegram(const VnString& host, int port, VnMessage& message);
    bool telegramWorker(const VnString& host, VnMessage& message);
    bool telegramSupervisor(VnMessage& message);
    bool telegramSubSupervisor(VnMessage& message);
    bool broadcast(int port, VnMessage& message);

    // ---- discovery ----
    // Broadcasts the request up to six times and takes the first answer.
    bool poll(int port, VnMessage& request, VnMessage& reply);
    // Takes every answer of the first burst (tags 0 and 5 dropped).
    bool poll(int port, VnMessage& request, VnMessageList& replies);
    // Appends the supervisors of the farm domain to list: the configured
    // ones unless force, else whoever answers 100 rounds of discovery.
    bool findSupervisor(VnHostnameList& list, bool force);
    // Asks the supervisor which farm domain this host belongs to (only
    // when none is configured or set).
    bool joinDomain(VnDomain& domain);
    // Sends the request to every configured host with a 4 ms time-out.
    bool meetSupervisor(VnMessage& request, VnMessage& reply);

    // Fills the request's sender fields (user, domain, hardware address,
    // farm domain and region) as every exchange does before it sends.
    void stamp(VnMessage& request);

    // ---- process-wide seams ----
    // Where clients made with VnClient() read their settings: this file and
    // environment snapshot. The file's modification time also decides
    // whether the supervisor cache is current.
    static void settings(const VnString& configPath, const VnEnv& environment);
    // Back to the machine's configuration file and the live environment.
    static void resetSettings();
    // The configuration file whose age the supervisor cache is compared
    // with.
    static VnString settingsPath();

    // Folder of the supervisor cache file ("/tmp" unless set).
    static void tempdir(const VnString& dir);
    static VnString tempdir();
    // "<tempdir>/supervisor_<user>.tmp".
    static VnString cachefile();

    // How the client waits for the given number of seconds; null restores
    // sleeping.
    using Pause = void (*)(int seconds);
    static void pause(Pause p);
    // Where the random numbers (0 to 2^31 - 1) come from; null restores the
    // client's own generator (seeded with the process id, and with the time
    // before every retry).
    using Random = std::uint32_t (*)();
    static void random(Random r);

    // Asks the supervisor (host empty: the configured chain) for its clock
    // with an empty request of tag 107. True when a reply arrived; hasTime
    // tells whether it carried a time, which is then in time. The way
    // VnTime::syncToServer() asks unless a test replaced it.
    static bool supervisorTime(const VnString& host, VnTime& time, bool& hasTime);

private:
    void init();
    // converse() without its guard against allocation failures.
    bool exchange(const VnString& host, int port, VnMessage& request, VnMessage& reply);
    // Runs the chain: set supervisor, configured hosts, cache, discovery.
    bool chain(int port, VnMessage& request, VnMessage& reply);
    // One-way form of the chain (transmit or telegram).
    bool chainOneWay(int port, VnMessage& message, bool datagram);
    bool oneWay(bool datagram, const VnString& host, int port, VnMessage& message);
    bool redirect(int port, VnMessage& request, VnMessage& reply);
    bool redirected(const VnMessage& reply) const;
    bool hasFarmDomain() const;
    const VnString& farmDomain() const;
    // The cached supervisor when the cache is current, else empty.
    VnString cachedSupervisor() const;
    void rememberSupervisor(const VnString& address);
    bool discover(int port, VnMessage& answer);

    std::uint32_t draw();
    void reseed(std::uint32_t seed);
    int randomPause(int most);
    void sleepFor(int seconds);
    void debugLine(const VnString& line);
    void copyError(const VnConnection& c);
    // Writes lead + the error text + "." to the debug stream, keeps the error
    // as this client's own and returns false, for the failure paths.
    bool failLine(const VnString& lead, const VnError& e);
    // One conversation tried up to retries + 1 times, with a random pause
    // between tries unless the peer refused; each failure writes
    // lead + "i/n" + failed.
    bool withRetries(int retries, const std::function<bool()>& attempt, const VnString& lead,
                     const VnString& failed);
    int pollOnce(VnConnection& c, const VnMessage& request);

    VnString supervisor_;
    VnString domain_;
    std::unique_ptr<VnClientConfig> config_;
    VnString configPath_;
    int timeout_ = kDefaultTimeout;
    bool rejected_ = false;
    VnString lastcontact_;
    VnError error_;
    // True once the last converse() decoded a reply.
    bool received_ = false;
    std::uint32_t seed_ = 1;
    bool identityKnown_ = false;
    VnString user_;
    VnString hostdomain_;
    VnMacAddress mac_;
};
