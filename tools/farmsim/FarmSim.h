#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/VnAddress.h"
#include "core/VnError.h"
#include "core/VnMacAddress.h"
#include "core/VnMessage.h"
#include "core/VnRsaPrivateKey.h"
#include "core/VnString.h"
#include "farmsim/FarmSimLingeringClose.h"
#include "farmsim/FarmSimRegistry.h"
#include "farmsim/FarmState.h"

class VnConnection;
class VnServer;

// Everything a farm is started with. Ports 0 choose free ports.
struct FarmSimOptions {
    // 127.0.0.1; any other address must lie in 127.0.0.0/8.
    VnString bindAddress{"127.0.0.1"};
    int supervisorPort = 50001;  // TCP and UDP (discovery)
    int subPort = 50002;         // running jobs' conversations; -1: not opened
    int workerPort = 50011;      // TCP and UDP
    // Farm domain and region named in discovery and join replies.
    VnString domain{"farmsim"};
    VnString region;
    // Answer discovery requests of any farm domain, not only our own.
    bool anyDomain = false;
    // Envelope version of every reply. At 529 or lower the farm is an old
    // peer and answers in the older forms: bare id and host-name lists for
    // commands and worker orders, bare error texts in error replies.
    int protocolVersion = VnMessage::kVersion;
    // What a ping is answered with (see FarmSim::PingForm).
    int pingForm = 0;
    // The first three words of every introduction: the release the farm
    // says it runs, its build and its operating system.
    VnString version{"7.5-0"};
    VnString build{"20261201"};
    VnString os{"linux"};
    // Wait for a request frame on an accepted connection, in milliseconds.
    int connectionTimeout = 5000;
    // Connections served at once; more are answered with tag 5 (refused).
    int maxConnections = 128;
    // Workers given a worker port of their own on their own loopback address
    // (127.0.1.x), so that a request names its worker by where it is sent;
    // the rest (and the shared bind address) are answered as the first.
    int workerAddresses = 64;
    // Moves the farm on by the real time passed (times rate) while running;
    // off in tests, which call tick() themselves.
    bool autoTick = false;
    // When set, the services' own logs: one line per request served, in
    // "<folder>/supelog" (supervisor and sub port) and "<folder>/workerlog"
    // (worker port), with "ERROR" on requests answered with a failure, a
    // refusal or an error reply, and on unknown requests.
    VnString serviceLogFolder;
    FarmStateOptions state;
};

// A simulated farm: a supervisor (supervisor port, sub port, discovery on
// UDP) and its workers (one worker port) answering on loopback.
//
// start() opens the ports and serves them from kept threads that each wait
// on every port and serve what they take (FarmSimPool), each TCP connection
// on its own thread while it lasts; stop() ends it within the connection
// time-out. Requests go to the handler registered for their tag
// and side (FARMSIM_HANDLER in handlers/*.cpp), or to one set on this farm
// with handle(). Handlers run with the state lock held, so they may read and
// change the farm state and their family's extension (ext<T>()) freely.
class FarmSim {
public:
    // A reply handler's tag for "send nothing back".
    enum { kNoReply = -1 };
    // A reply at least this big (packed) gives the freed heap back after it
    // is sent.
    static constexpr int kBigReply = 16 << 20;

    // What the farm does with the next requests instead of handling them.
    enum Mode {
        kNormal,
        kRedirect,  // tag 7 with a VnHostname of the redirect host
        kRefuse,    // tag 5: connection limit reached
        kFail,      // tag 0: failure
        kDrop,      // read the request, close without a reply
    };

    // The newest protocol version whose peers answer in the older forms.
    enum { kLastOldVersion = 529 };

    // How supervisor and workers answer a ping: with an introduction record
    // (current peers), with the description as a bare text (older peers), or
    // with no content at all (peers older than 3.0).
    enum PingForm { kPingIntro = 0, kPingText = 1, kPingBlank = 2 };

    explicit FarmSim(const FarmSimOptions& options = FarmSimOptions());
    FarmSim(const FarmSim&) = delete;
    FarmSim& operator=(const FarmSim&) = delete;
    ~FarmSim();

    // Opens the ports (a port in use is an error at once, never a wait) and
    // starts serving. False with error() set when a port cannot be opened.
    bool start();
    // Stops serving and waits for the running connections (bounded by the
    // connection time-out; their sockets are shut down first).
    void stop();
    bool running() const { return running_; }
    const std::string& error() const { return error_; }

    // The ports actually bound (the chosen ones when 0 was asked for).
    int supervisorPort() const { return supervisorPort_; }
    int subPort() const { return subPort_; }
    int workerPort() const { return workerPort_; }
    const VnString& bindAddress() const { return options_.bindAddress; }
    const FarmSimOptions& options() const { return options_; }
    int protocolVersion() const { return protocolVersion_; }
    void protocolVersion(int v) { protocolVersion_ = v; }
    // True when the farm answers as an old peer (version 529 or lower);
    // oldForms(true) makes it one (version 529), false a current one.
    bool oldForms() const { return protocolVersion_ <= kLastOldVersion; }
    void oldForms(bool on) {
        protocolVersion_ = on ? int(kLastOldVersion) : int(VnMessage::kVersion);
    }
    PingForm pingForm() const { return static_cast<PingForm>(pingForm_.load()); }
    void pingForm(PingForm form) { pingForm_ = form; }
    // The release named in the introductions (to test the clients' version
    // checks), as a copy: it may change while a ping is answered.
    VnString version() const;
    void version(const VnString& text);

    // Sets reply to an error reply (tag 4) in the farm's form: the error
    // record itself, or for an old peer its message as a bare text.
    void errorReply(VnMessage& reply, const VnError& error) const;
    // The same for the supervisor's own text (code 100000, whose message
    // is the text).
    void errorReply(VnMessage& reply, const char* text) const;

    // Instead of handling them, answers the next count requests (-1: all
    // until changed) arriving over TCP on the given sides in this mode.
    // kRedirect names the host in its VnHostname content.
    void forceReply(Mode mode, int count = -1, int sides = FarmSimPeer::kSupervisor,
                    const VnString& redirectHost = VnString());
    void normalReplies() { forceReply(kNormal, 0); }

    // A handler of this farm only, ahead of the registered ones (tests).
    void handle(int tag, FarmSimHandlerFn fn,
                int sides = FarmSimPeer::kSupervisor | FarmSimPeer::kSubSupervisor);

    // Requests answered (or refused) so far with this tag, over all sides.
    int served(int tag) const;
    int servedTotal() const;

    // ---- state (hold lock() while touching it outside a handler) ----
    std::recursive_mutex& mutex() const { return mutex_; }
    std::unique_lock<std::recursive_mutex> lock() const {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }
    FarmState& state() { return state_; }
    const FarmState& state() const { return state_; }
    // Moves the farm on (under the lock).
    void tick(int seconds);
    // While still, the ticking thread lets the time pass without moving the
    // farm (no work done, nothing started): what clients show of it can be
    // compared with what it holds. Requests are answered as ever.
    void holdStill(bool still) { still_ = still; }
    bool still() const { return still_; }

    // One state object per family, made on first use (with FarmSim& when T
    // has such a constructor, else default) and kept until the farm ends.
    template <typename T>
    T& ext() {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        std::shared_ptr<void>& slot = ext_[std::type_index(typeid(T))];
        if (!slot) {
            if constexpr (std::is_constructible<T, FarmSim&>::value) {
                slot = std::make_shared<T>(*this);
            } else {
                slot = std::make_shared<T>();
            }
        }
        return *static_cast<T*>(slot.get());
    }

    // The worker a worker-port request is for: the one whose own address it
    // was sent to, or the first worker when it came to the shared bind
    // address. Null when that worker is gone. Call with the state lock held.
    VnHost* workerOf(const FarmSimPeer& peer);
    // The address a worker answers on (its own when it has a port there,
    // else the bind address); empty for a name the farm does not know.
    // Fixed from start() on, so it may be read without the state lock.
    VnAddress workerAddress(const VnString& name) const;

    // The hardware address the supervisor stamps on its replies (locally
    // administered, never a real card's, and none of the workers').
    static VnMacAddress supervisorMac();
    // The address a worker reply is stamped with when it comes from the
    // shared bind address: that of the first worker, who answers there.
    VnMacAddress workerMac() const;

    // The private half of the built-in password key (VnRsaPublicKey's
    // built-in constants), for decrypting passwords sent to the supervisor.
    static const VnRsaPrivateKey& passwordKey();

    // Runs one request through the farm as if it had arrived on that side:
    // the reply tag and content are what a peer would receive. For tests and
    // benchmarks of handlers without sockets. False when no handler knows
    // the tag (the reply then has tag 0).
    // A reply that borrows the farm's records (a query's) is packed before
    // this returns; its content then holds none (see packReply()).
    bool dispatch(VnMessage& request, VnMessage& reply, const FarmSimPeer& peer);
    // Packs a reply dispatch() gave, unless dispatch() packed it already.
    static void packReply(VnMessage& reply);

private:
    struct Connection;
    // A port the farm listens on, as its serving threads know it.
    struct Port {
        int fd = -1;
        bool udp = false;
        int side = 0;
        int localPort = -1;
        VnAddress localAddress;
    };

    bool openPorts();
    // Opens the worker port on the workers' own addresses (shared: the
    // bind address, already open). False when a worker's own address could
    // not be bound (another program holds that address and port): that
    // worker is then answered on the shared address.
    bool openWorkerAddresses(int shared);
    bool startServing();
    // On a serving thread: takes what the port has and serves it.
    void take(int port);
    void loop();
    void serveTcp(VnConnection* c, const Port& port);
    void serveUdp(VnConnection* c, const Port& port);
    void reapConnections(bool all);
    int sideOfPort(int localPort) const;
    // Applies a forced mode; true when the reply is decided by it.
    bool forced(const FarmSimPeer& peer, VnMessage& reply, bool& drop);
    void count(int tag);
    void serviceLog(bool worker, const std::string& line);
    void serviceLog(int tag, int replyTag, const FarmSimPeer& peer, bool known);
    // Header of every reply: version, the farm's identity, its MAC address.
    void stamp(VnMessage& reply, const FarmSimPeer& peer);

    FarmSimOptions options_;
    std::atomic<int> protocolVersion_;
    std::atomic<int> pingForm_;
    std::string error_;
    int supervisorPort_ = -1;
    int subPort_ = -1;
    int workerPort_ = -1;

    mutable std::recursive_mutex mutex_;
    FarmState state_;
    std::map<std::type_index, std::shared_ptr<void>> ext_;

    // Guards the mode, the local handlers and the counters.
    mutable std::mutex control_;
    Mode mode_ = kNormal;
    int modeCount_ = 0;
    int modeSides_ = 0;
    VnString redirectHost_;
    std::map<std::pair<int, int>, FarmSimHandlerFn> local_;  // (tag, side bit)
    std::map<int, int> served_;
    std::mutex serviceLogMutex_;

    // Worker name -> the address its worker port is bound on (set by
    // openPorts, read-only while serving).
    std::map<std::string, VnAddress> workerAddresses_;
    struct OwnAddress {
        VnString name;
        VnMacAddress mac;
    };
    // Own worker address (its value) -> that worker's name and MAC address.
    std::map<unsigned, OwnAddress> workersByAddress_;
    VnMacAddress firstWorkerMac_;
    VnString version_;
    std::unique_ptr<VnServer> server_;
    // Fixed from start() to stop(): read by the serving threads.
    std::vector<Port> ports_;
    // The ticking thread (autoTick only) and how stop() wakes it.
    std::thread thread_;
    std::mutex tickMutex_;
    std::condition_variable tickWake_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> still_{false};
    std::mutex connectionsMutex_;
    std::map<int, std::unique_ptr<Connection>> connections_;
    int nextConnection_ = 0;
    // Refused connections, shut down and kept open a moment for what their
    // peers still send; swept by the serving and ticking threads.
    FarmSimLingeringClose lingering_;
};
