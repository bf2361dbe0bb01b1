#pragma once

#include <cstdint>

#include "core/VnBase.h"
#include "core/VnConnection.h"
#include "core/VnError.h"
#include "core/VnMacAddress.h"
#include "core/VnMacAddressList.h"
#include "core/VnString.h"

// The listening half of the transport: a table of local ports that it opens,
// waits on together and turns into one VnConnection per ready port. Used from
// one thread; waits block it.
class VnServer : public VnBase {
public:
    enum PortType {
        kTcp = 1,
        kUdp = 2,
        kRawTcp = 4,
        kSslTcp = 5,
        kMulticastUdp = 6,
        kSslRawTcp = 7
    };
    enum { kMaxPorts = 128, kBacklog = 255, kDeferred = 2 };
    enum Status { kReady = 0, kFailed = -1, kNothing = -2 };

    VnServer();
    explicit VnServer(int port);
    VnServer(int address, int port);
    VnServer(const VnServer&) = delete;
    VnServer& operator=(const VnServer&) = delete;
    ~VnServer() override;

    int type() const override { return 0; }

    // Appends an entry (not yet open); false when the table is full.
    bool addport(int address, int group, int port, int type, int mask);
    bool addport(int address, int group, int port, int type) {
        return addport(address, group, port, type, 1);
    }
    bool addport(int address, int port, int type) { return addport(address, 0, port, type, 1); }

    // Opens every entry not yet open, in table order; false at the first
    // failure.
    bool openport();
    bool openport(int address, int group, int port, int type);
    bool openport(int address, int port, int type) { return openport(address, 0, port, type); }
    bool openport(int address, int port) { return openport(address, 0, port, kTcp); }
    bool openport(int port) { return openport(0, 0, port, kTcp); }

    int length() const { return count_; }
    int port(int i) const { return in(i) ? ports_[i] : -1; }
    int address(int i) const { return in(i) ? static_cast<int>(addresses_[i]) : 0; }
    int sock(int i) const { return in(i) ? sockets_[i] : -1; }
    VnString porttype(int i) const;

    // The next ready port served as a new connection (the caller's), or null.
    VnConnection* service(int mask);
    // True when a port sharing a mask bit is readable now (no waiting).
    bool ready(int mask);

    int status() const { return status_; }
    const VnError& error() const { return error_; }
    int timeout() const { return timeout_; }
    void timeout(int ms) { timeout_ = ms; }
    bool active() const { return active_; }
    const VnString& host() const { return host_; }
    const VnMacAddress& macaddr() const { return mac_; }
    const VnMacAddressList& macaddrs() const { return macs_; }

    bool release();
    bool cleanup();

    static void process_mem_usage(double& virtualKb, double& residentKb);
    static void printMemUsage() {}

    // Pause between two binds of a port in use (10 s unless changed) and
    // how many retries before openport gives up (-1, the default: never).
    static void bindRetryPause(int ms);
    static void bindRetries(int n);
    // This server's own retry limit; kFollowProcess (the default) uses the
    // process-wide one above.
    enum { kFollowProcess = -2 };
    void retries(int n) { retries_ = n; }
    int retries() const { return retries_; }
    // TCP ports bound with SO_REUSEADDR (off unless set): a server started
    // again on the ports of one just stopped binds at once, instead of
    // failing while the old connections linger in TIME_WAIT. A port that
    // another socket listens on still fails. UDP ports never get it: there it
    // would let two servers share one port.
    void reuseAddress(bool on) { reuseAddress_ = on; }
    bool reuseAddress() const { return reuseAddress_; }

protected:
    int _ready(int mask);

private:
    bool in(int i) const { return i >= 0 && i < count_; }
    bool openOne(int i);
    bool bindWithRetry(int i, int code, const char* what);
    void refreshHost();
    bool closeAll(bool shut);

    VnString host_;
    VnError error_;
    int timeout_ = 30000;
    bool active_ = false;
    int backlog_ = kBacklog;
    int ports_[kMaxPorts] = {};
    std::uint32_t addresses_[kMaxPorts] = {};
    std::uint32_t groups_[kMaxPorts] = {};
    int sockets_[kMaxPorts] = {};
    int types_[kMaxPorts] = {};
    int masks_[kMaxPorts] = {};
    int count_ = 0;
    int status_ = kNothing;
    int retries_ = kFollowProcess;
    bool reuseAddress_ = false;
    VnMacAddress mac_;
    VnMacAddressList macs_;
};
