#include "farmsim/FarmSim.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "core/VnConnection.h"
#include "core/VnHostname.h"
#include "core/VnOldError.h"
#include "core/VnServer.h"
#include "core/VnTags.h"
#include "farmsim/FarmSimKeys.h"
#include "farmsim/FarmSimPool.h"
#include "farmsim/FarmSimRecordCut.h"

namespace {

// How often the farm looks whether a second has passed (autoTick), and
// sweeps the refused connections it keeps open a moment.
const int kPollMs = 50;

bool loopback(const VnAddress& a) {
    return (a.value() >> 24) == 127;
}

// Who sent what arrived on the connection, and where: the local side is
// that of the port it came to (bound to one address, never to any).
FarmSimPeer peerOf(VnConnection& c, int side, bool udp, int localPort, VnAddress localAddress) {
    FarmSimPeer peer;
    peer.side = side;
    peer.udp = udp;
    peer.address = c.address();
    peer.port = c.port();
    peer.localPort = localPort;
    peer.localAddress = localAddress;
    return peer;
}

}  // namespace

struct FarmSim::Connection {
    // The accepted socket while it is open; the mutex keeps stop() from
    // shutting down a number that has been closed and handed out again.
    std::mutex mutex;
    int fd = -1;

    void wake() {
        std::lock_guard<std::mutex> guard(mutex);
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    void closed() {
        std::lock_guard<std::mutex> guard(mutex);
        fd = -1;
    }
};

FarmSim::FarmSim(const FarmSimOptions& options)
    : options_(options),
      protocolVersion_(options.protocolVersion),
      pingForm_(options.pingForm),
      state_(options.state),
      version_(options.version) {}

FarmSim::~FarmSim() {
    stop();
}

const VnRsaPrivateKey& FarmSim::passwordKey() {
    return FarmSimKeys::passwordKey();
}

void FarmSim::errorReply(VnMessage& reply, const VnError& error) const {
    reply.tag(VnMessage::kErrorReply);
    if (oldForms()) {
        reply.content(new VnOldError(error.value()));
    } else {
        reply.content(new VnError(error));
    }
}

void FarmSim::errorReply(VnMessage& reply, const char* text) const {
    VnError error(VnError::kReplyText);
    error.set(VnString("ERROR"), VnString(text));
    errorReply(reply, error);
}

void FarmSim::tick(int seconds) {
    std::vector<FarmState::DueFrame> frames;
    std::function<bool(const std::string&, int, int)> write;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // Written once the lock is given back: a tick that completes
        // hundreds of frames kept every request waiting for their files.
        state_.holdFrames(true);
        state_.tick(seconds);
        state_.holdFrames(false);
        frames = state_.takeFrames();
        write = state_.options().frameWriter;
    }
    for (const FarmState::DueFrame& frame : frames) {
        write(frame.path, frame.jobId, frame.index);
    }
}

void FarmSim::forceReply(Mode mode, int count, int sides, const VnString& redirectHost) {
    std::lock_guard<std::mutex> guard(control_);
    mode_ = count == 0 ? kNormal : mode;
    modeCount_ = count;
    modeSides_ = sides;
    redirectHost_ = redirectHost;
}

void FarmSim::handle(int tag, FarmSimHandlerFn fn, int sides) {
    std::lock_guard<std::mutex> guard(control_);
    for (int bit = 1; bit <= FarmSimPeer::kWorker; bit <<= 1) {
        if (sides & bit) {
            if (fn) {
                local_[{tag, bit}] = fn;
            } else {
                local_.erase({tag, bit});
            }
        }
    }
}

int FarmSim::served(int tag) const {
    std::lock_guard<std::mutex> guard(control_);
    auto it = served_.find(tag);
    return it == served_.end() ? 0 : it->second;
}

int FarmSim::servedTotal() const {
    std::lock_guard<std::mutex> guard(control_);
    int n = 0;
    for (const auto& kv : served_) {
        n += kv.second;
    }
    return n;
}

void FarmSim::count(int tag) {
    std::lock_guard<std::mutex> guard(control_);
    ++served_[tag];
}

void FarmSim::serviceLog(bool worker, const std::string& line) {
    if (options_.serviceLogFolder.length() == 0) {
        return;
    }
    const std::string path =
        std::string(options_.serviceLogFolder.value()) + (worker ? "/workerlog" : "/supelog");
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &utc);
    std::lock_guard<std::mutex> guard(serviceLogMutex_);
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s %s\n", stamp, line.c_str());
        std::fclose(f);
    }
}

void FarmSim::serviceLog(int tag, int replyTag, const FarmSimPeer& peer, bool known) {
    if (options_.serviceLogFolder.length() == 0) {
        return;
    }
    const bool worker = peer.side == FarmSimPeer::kWorker;
    // "request 400 (ping) from 127.0.0.1": the tag, and its name where it has one.
    std::string request = "request " + std::to_string(tag);
    if (const char* name = vn_request_name(tag, worker ? kVnPeerWorker : kVnPeerSupervisor)) {
        request = request + " (" + name + ")";
    }
    request += " from " + std::string(peer.address.stringvalue().value());
    std::string line;
    if (!known) {
        line = "ERROR   " + request + ": unknown request";
    } else if (replyTag == VnMessage::kFailed || replyTag == VnMessage::kRefused ||
               replyTag == VnMessage::kErrorReply || replyTag == VnMessage::kRejected) {
        line = "ERROR   " + request + ": answered with tag " + std::to_string(replyTag) + " (" +
               vn_reply_name(replyTag) + ")";
    } else {
        line = "INFO    " + request + " answered";
    }
    serviceLog(worker, line);
}

bool FarmSim::start() {
    if (running_) {
        return true;
    }
    error_.clear();
    const VnAddress where(options_.bindAddress);
    if (!loopback(where)) {
        error_ = "farmsim binds loopback addresses only, not " +
                 std::string(options_.bindAddress.value());
        return false;
    }
    if (!openPorts()) {
        server_.reset();
        return false;
    }
    stopping_ = false;
    running_ = true;
    serviceLog(false, "INFO    supervisor listening on port " + std::to_string(supervisorPort_));
    serviceLog(true, "INFO    worker listening on port " + std::to_string(workerPort_));
    if (!startServing()) {
        running_ = false;
        server_.reset();
        return false;
    }
    if (options_.autoTick) {
        thread_ = std::thread([this] { loop(); });
    }
    return true;
}

bool FarmSim::openPorts() {
    const int address = static_cast<int>(VnAddress(options_.bindAddress).value());
    // Port 0 lets the system choose the TCP port; the UDP port must then be
    // the same number, which can be taken: a few fresh tries.
    const bool chooseAny =
        options_.supervisorPort == 0 || options_.workerPort == 0 || options_.subPort == 0;
    const int attempts = chooseAny ? 20 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        server_.reset(new VnServer());
        server_->timeout(kPollMs);
        // A port in use fails at once: a farm for tests must never wait.
        server_->retries(0);
        // A farm stopped and started again on its ports (scripts, tests of a
        // farm that comes back) would otherwise fail to bind them for a
        // minute while its closed connections linger.
        server_->reuseAddress(true);
        bool ok = true;
        auto pair = [&](int asked, int& bound) {
            if (!ok) {
                return;
            }
            const int tcpIndex = server_->length();
            if (!server_->openport(address, 0, asked, VnServer::kTcp)) {
                ok = false;
                return;
            }
            bound = server_->port(tcpIndex);
            if (!server_->openport(address, 0, bound, VnServer::kUdp)) {
                ok = false;
            }
        };
        pair(options_.supervisorPort, supervisorPort_);
        if (options_.subPort >= 0) {
            pair(options_.subPort, subPort_);
        } else {
            subPort_ = -1;
        }
        pair(options_.workerPort, workerPort_);
        if (ok) {
            // With a port of its own choosing the farm takes one where every
            // worker has its own address too: another farm on this machine
            // may hold that port on a worker's address, and a request to the
            // worker would then reach the other farm.
            if (openWorkerAddresses(address) || options_.workerPort != 0 ||
                attempt + 1 == attempts) {
                return true;
            }
            continue;
        }
        error_ = "cannot open port: " + std::string(server_->error().value().value());
    }
    return false;
}

bool FarmSim::openWorkerAddresses(int shared) {
    bool all = true;
    workerAddresses_.clear();
    workersByAddress_.clear();
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    const VnHostList& hosts = state_.hosts();
    firstWorkerMac_ = VnMacAddress(VnString("02:00:00:00:00:01"));
    if (hosts.length() > 0 && hosts.get(0) != nullptr) {
        firstWorkerMac_ = hosts.get(0)->macaddress();
    }
    for (int i = 0; i < hosts.length(); ++i) {
        const VnHost* h = hosts.get(i);
        if (h == nullptr) {
            continue;
        }
        VnAddress where(shared);
        const int own = static_cast<int>(h->address().value());
        // Only loopback addresses, and never one of the farm's own ports'
        // addresses twice. A worker whose address cannot be bound (taken by
        // another program) is answered on the shared address alone.
        if (i < options_.workerAddresses && loopback(h->address()) && own != shared &&
            workersByAddress_.count(static_cast<unsigned>(own)) == 0) {
            if (server_->openport(own, 0, workerPort_, VnServer::kTcp)) {
                // Datagrams (worker pings by broadcast) are a bonus.
                server_->openport(own, 0, workerPort_, VnServer::kUdp);
                where = h->address();
                workersByAddress_[static_cast<unsigned>(own)] = {h->name(), h->macaddress()};
            } else {
                all = false;
            }
        }
        workerAddresses_[h->name().value()] = where;
    }
    return all;
}

VnAddress FarmSim::workerAddress(const VnString& name) const {
    const auto it = workerAddresses_.find(name.value());
    return it == workerAddresses_.end() ? VnAddress() : it->second;
}

VnHost* FarmSim::workerOf(const FarmSimPeer& peer) {
    const auto it = workersByAddress_.find(static_cast<unsigned>(peer.localAddress.value()));
    if (it != workersByAddress_.end()) {
        return state_.findHost(it->second.name);
    }
    return state_.hosts().get(0);
}

void FarmSim::stop() {
    if (!running_) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(tickMutex_);
        stopping_ = true;
    }
    tickWake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    reapConnections(true);
    server_.reset();
    running_ = false;
}

int FarmSim::sideOfPort(int localPort) const {
    if (localPort == supervisorPort_) {
        return FarmSimPeer::kSupervisor;
    }
    if (localPort == subPort_) {
        return FarmSimPeer::kSubSupervisor;
    }
    if (localPort == workerPort_) {
        return FarmSimPeer::kWorker;
    }
    return 0;
}

// Only stop() ends connections (all): a serving thread gives up its
// connection's slot itself when it is done with it.
void FarmSim::reapConnections(bool all) {
    if (!all) {
        return;
    }
    {
        // Those still waiting for their request are woken: the serving
        // threads then finish them at once. A connection taken on after
        // this (stopping_ is set) is closed unserved.
        std::lock_guard<std::mutex> guard(connectionsMutex_);
        for (auto& kv : connections_) {
            kv.second->wake();
        }
    }
    ext<FarmSimPool>().stop();
    lingering_.clear();
    std::lock_guard<std::mutex> guard(connectionsMutex_);
    connections_.clear();
}

bool FarmSim::startServing() {
    // The serving threads accept on the listening sockets themselves: a
    // thread woken for a connection another one took finds none and
    // waits again instead of blocking in accept.
    std::vector<int> fds;
    ports_.clear();
    for (int i = 0; i < server_->length(); ++i) {
        const int fd = server_->sock(i);
        if (fd < 0) {
            continue;
        }
        const bool udp = server_->porttype(i) == VnConnection::kindName(VnConnection::kUdp);
        if (!udp) {
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
                error_ = "cannot make the listening port non-blocking";
                return false;
            }
        }
        Port port;
        port.fd = fd;
        port.udp = udp;
        port.localPort = server_->port(i);
        port.localAddress = VnAddress(server_->address(i));
        port.side = sideOfPort(port.localPort);
        ports_.push_back(port);
        fds.push_back(fd);
    }
    // Every connection served at once has its thread, and one more is left
    // waiting to refuse those beyond the limit; a few spare for datagrams.
    const int maxThreads = options_.maxConnections + 8;
    return ext<FarmSimPool>().start(
        fds, [this](int port) { take(port); }, maxThreads, error_);
}

void FarmSim::take(int index) {
    FarmSimPool& pool = ext<FarmSimPool>();
    const Port& port = ports_[static_cast<size_t>(index)];
    if (port.udp) {
        VnConnection c(port.fd, VnConnection::kUdp, 30000);
        serveUdp(&c, port);
        pool.rearm(index);
        lingering_.sweep();
        return;
    }
    struct sockaddr_in from {};
    socklen_t len = sizeof from;
    int fd;
    do {
        fd = ::accept4(port.fd, reinterpret_cast<struct sockaddr*>(&from), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    pool.rearm(index);
    // Refused connections are closed by the threads passing by.
    lingering_.sweep();
    if (fd < 0) {
        return;  // another thread took it first
    }
    auto* c = new VnConnection(fd, VnConnection::kTcp, 30000);
    c->address(VnAddress(static_cast<int>(ntohl(from.sin_addr.s_addr))));
    c->port(ntohs(from.sin_port));

    auto conn = std::make_unique<Connection>();
    conn->fd = fd;
    int id = -1;
    bool full = false;
    {
        std::lock_guard<std::mutex> guard(connectionsMutex_);
        if (stopping_) {
            conn.reset();
        } else if (static_cast<int>(connections_.size()) >= options_.maxConnections) {
            full = true;
        } else {
            id = nextConnection_++;
            connections_[id] = std::move(conn);
        }
    }
    if (id < 0 && !full) {
        delete c;  // the farm is stopping
        return;
    }
    if (full) {
        // Too many at once: refuse at once. This thread never waits on the
        // peer; what the request has sent so far is read without waiting,
        // and the socket, shut down for writing, stays open a moment for
        // the rest (closed now, it would answer the rest with a reset that
        // can fail the peer before it reads the refusal).
        c->timeout(100);
        FarmSimLingeringClose::drain(fd);
        VnMessage reply(VnMessage::kRejected);
        FarmSimPeer peer;
        peer.side = port.side;
        peer.localAddress = port.localAddress;
        stamp(reply, peer);
        reply.pack();
        c->send(reply.packContents(), reply.packSize());
        ::shutdown(fd, SHUT_WR);
        const bool peerClosed = FarmSimLingeringClose::drain(fd);
        count(VnMessage::kRejected);
        // The connection closes its own descriptor; the socket lingers on
        // a copy of it.
        const int kept = peerClosed ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        delete c;
        lingering_.add(kept);
        return;
    }
    try {
        serveTcp(c, port);
    } catch (const std::exception& e) {
        // A request that cannot be served (out of memory) ends its own
        // connection, never the farm.
        std::fprintf(stderr, "farmsim: request not served: %s\n", e.what());
    }
    lingering_.sweep();
    pool.released();
    // Closed before its slot is given up, as a connection counts until
    // then; closed() first so that stop() never shuts down a number handed
    // out again.
    std::lock_guard<std::mutex> guard(connectionsMutex_);
    auto it = connections_.find(id);
    if (it != connections_.end()) {
        it->second->closed();
    }
    delete c;
    if (it != connections_.end()) {
        connections_.erase(it);
    }
}

// Moves the farm on by the real time passed while it runs (autoTick).
void FarmSim::loop() {
    using Clock = std::chrono::steady_clock;
    auto lastTick = Clock::now();
    std::unique_lock<std::mutex> lock(tickMutex_);
    while (!stopping_) {
        tickWake_.wait_for(lock, std::chrono::milliseconds(kPollMs));
        const auto now = Clock::now();
        const int seconds = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(now - lastTick).count());
        lingering_.sweep();
        if (seconds > 0 && !stopping_) {
            lock.unlock();
            if (!still_) {
                tick(seconds);
            } else {
                // The farm's clock goes on: clients compare its times with
                // their own (the job list's poll asks for the jobs changed
                // in a window of time that ends shortly before now).
                std::lock_guard<std::recursive_mutex> guard(mutex_);
                state_.clock(state_.clock() + seconds);
            }
            lock.lock();
            lastTick += std::chrono::seconds(seconds);
        }
    }
}

void FarmSim::stamp(VnMessage& reply, const FarmSimPeer& peer) {
    reply.version(protocolVersion_);
    reply.user(VnString("vorn"));
    reply.domain(VnString("farmsim.test"));
    reply.vorndomain(options_.domain);
    reply.vornregion(options_.region);
    if (peer.side != FarmSimPeer::kWorker) {
        reply.macaddress(supervisorMac());
        return;
    }
    // A worker answering on its own address signs with its own card.
    const auto it = workersByAddress_.find(static_cast<unsigned>(peer.localAddress.value()));
    reply.macaddress(it != workersByAddress_.end() ? it->second.mac : firstWorkerMac_);
}

VnMacAddress FarmSim::supervisorMac() {
    // Workers count 02:00:00:00:xx:xx from 1; the supervisor stands apart.
    return VnMacAddress(VnString("02:00:00:01:00:00"));
}

VnMacAddress FarmSim::workerMac() const {
    return firstWorkerMac_;
}

VnString FarmSim::version() const {
    std::lock_guard<std::mutex> guard(control_);
    return version_;
}

void FarmSim::version(const VnString& text) {
    const VnString copy(text);
    std::lock_guard<std::mutex> guard(control_);
    version_ = copy;
}

bool FarmSim::forced(const FarmSimPeer& peer, VnMessage& reply, bool& drop) {
    std::lock_guard<std::mutex> guard(control_);
    drop = false;
    if (mode_ == kNormal || modeCount_ == 0 || (modeSides_ & peer.side) == 0) {
        return false;
    }
    const Mode mode = mode_;
    if (modeCount_ > 0 && --modeCount_ == 0) {
        mode_ = kNormal;  // that was the last forced reply
    }
    switch (mode) {
        case kRedirect:
            reply.tag(VnMessage::kRedirect);
            reply.content(new VnHostname(redirectHost_));
            return true;
        case kRefuse:
            reply.tag(VnMessage::kRejected);
            return true;
        case kFail:
            reply.tag(VnMessage::kFailed);
            return true;
        case kDrop:
            drop = true;
            return true;
        case kNormal:
            break;
    }
    return false;
}

void FarmSim::packReply(VnMessage& reply) {
    if (dynamic_cast<FarmSimBorrowing*>(reply.content()) == nullptr) {
        reply.pack();
    }
}

bool FarmSim::dispatch(VnMessage& request, VnMessage& reply, const FarmSimPeer& peer) {
    reply.clear();
    reply.tag(VnMessage::kAcknowledged);
    stamp(reply, peer);
    FarmSimHandlerFn fn = nullptr;
    {
        std::lock_guard<std::mutex> guard(control_);
        auto it = local_.find({request.tag(), peer.side});
        if (it != local_.end()) {
            fn = it->second;
        }
    }
    if (!fn) {
        fn = FarmSimRegistry::find(request.tag(), peer.side);
    }
    count(request.tag());
    if (!fn) {
        // A request this farm does not know: the failure reply.
        reply.tag(VnMessage::kFailed);
        serviceLog(request.tag(), reply.tag(), peer, false);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        fn(*this, request, reply, peer);
        // A reply that borrows the farm's records is packed while the farm
        // still holds them.
        if (auto* borrowing = dynamic_cast<FarmSimBorrowing*>(reply.content())) {
            reply.pack();
            borrowing->release();
        }
    }
    serviceLog(request.tag(), reply.tag(), peer, true);
    return true;
}

void FarmSim::serveTcp(VnConnection* c, const Port& port) {
    c->timeout(options_.connectionTimeout);
    int len = 0;
    char* buf = c->receive(len);
    if (!buf) {
        return;
    }
    VnMessage request;
    const int bad = request.unpack(buf, len);
    delete[] buf;
    const FarmSimPeer peer = peerOf(*c, port.side, false, port.localPort, port.localAddress);
    request.address(peer.address);

    // The heap given back after a big answer (a list of a big farm), once
    // its buffers are freed: declared before the reply, it runs after it goes.
    struct GiveBackAfter {
        bool big = false;
        ~GiveBackAfter() {
            if (big) {
                ::malloc_trim(0);
            }
        }
    } giveBack;
    VnMessage reply;
    bool drop = false;
    if (bad != 0) {
        reply.tag(VnMessage::kFailed);
        stamp(reply, peer);
        count(-1);
    } else if (forced(peer, reply, drop)) {
        stamp(reply, peer);
        count(request.tag());
        if (drop) {
            return;
        }
    } else {
        dispatch(request, reply, peer);
    }
    if (reply.tag() == kNoReply) {
        return;
    }
    packReply(reply);
    // The connection time-out bounded the request; the reply gets one of its
    // own (a big query may take the farm a while to answer).
    c->timeout(options_.connectionTimeout);
    c->send(reply.packContents(), reply.packSize());
    giveBack.big = reply.packSize() > kBigReply;
}

void FarmSim::serveUdp(VnConnection* c, const Port& port) {
    c->timeout(100);  // the datagram is there already
    int len = 0;
    char* buf = c->receive(len);
    if (!buf) {
        return;
    }
    VnMessage request;
    const int bad = request.unpack(buf, len);
    delete[] buf;
    if (bad != 0) {
        return;  // nobody to blame over a datagram
    }
    const FarmSimPeer peer = peerOf(*c, port.side, true, port.localPort, port.localAddress);
    request.address(peer.address);
    VnMessage reply;
    // An unknown datagram gets no answer: most are one-way messages.
    if (!dispatch(request, reply, peer) || reply.tag() == kNoReply) {
        return;
    }
    packReply(reply);
    if (reply.packSize() <= VnConnection::kMaxDatagram) {
        c->send(reply.packContents(), reply.packSize());
    }
}
