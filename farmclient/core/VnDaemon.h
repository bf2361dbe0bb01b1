#pragma once

#include "core/VnAddress.h"
#include "core/VnConnection.h"
#include "core/VnMessage.h"
#include "core/VnServer.h"
#include "core/VnString.h"

// The listening side as a request loop: every connection carries one
// message, which gets a sender MAC address when it has none, passes the
// domain restriction of the client settings and goes to eventhandler() by
// its tag. A subclass answers from inside eventhandler() with reply(); the
// connection is closed after its one message.
//
// The daemon never ends the process: a port that cannot be opened is an
// error it returns (after a bounded number of bind retries), and the caller
// decides what to do. Diagnostics go to the debug stream, gated by the
// verbosity bits 0x2000 (errors), 0x4000 (warnings) and 0x100000 (info).
// A daemon runs on its caller's thread.
class VnDaemon : public VnServer {
public:
    enum { kType = 85, kMessageVersion = 350, kDefaultBindRetries = 6 };
    enum Verbosity { kErrorBit = 0x2000, kWarningBit = 0x4000, kInfoBit = 0x100000 };
    // client_flags bit: messages without a farm domain are not served.
    enum { kRestrictDomain = 0x80 };

    VnDaemon();
    ~VnDaemon() override;

    int type() const override { return kType; }

    // Add one port (TCP on every address, TCP on one IPv4 address in host
    // order, or the given kind) and open every port of the table. 1 when all
    // are open; 0 with error() set and an "ERROR: " record otherwise. A port
    // in use is retried bindRetries() times, bindRetryPause apart.
    int openport(int port);
    int openport(int address, int port);
    int openport(int address, int port, int type);
    // Bind retries of this daemon's ports (kDefaultBindRetries unless set;
    // negative: retry until the port opens).
    void bindRetries(int n) { retries(n); }

    // Serves up to passes connections (-1: without end). Returns the number
    // served; 0 when a counted wait found nothing; -1 when waiting failed.
    int eventloop(int passes);

    // Sends message on the connection, stamped with this host's MAC address.
    bool reply(VnMessage& message, VnConnection& connection);
    // Answers one caller waiting on a port with flag 2 with tag 5. 1 when a
    // caller was rejected (its address then in address), else 0.
    int reject(VnAddress& address);
    // Records every open port and the MAC address (info bit).
    void display();
    // Sends standard output, standard error and the debug stream to path
    // ("stdout"/"stderr": leave them); keep numbered logs survive
    // manageLogs().
    void redirectOutput(const VnString& path, int keep);
    void _redirectOutput();
    // Removes the numbered logs "<log>.0" ... "<log>.52" beyond the newest
    // keep ones.
    void manageLogs();
    const VnString& logfile() const { return logfile_; }
    int keep() const { return keep_; }

    // Traffic limit per connection for every daemon of the process: a loop
    // ends after a connection that moved at least this many bytes; -1 none.
    static void setSizeLimit(int bytes);
    static int sizelimit();

protected:
    virtual void eventhandler(int tag, VnMessage& message, VnConnection& connection) = 0;
    // Raw connections (kinds 4 and 7) are handed over whole; nothing here.
    virtual void connhandler(VnConnection& connection);

    void record(int bit, const VnString& line) const;

private:
    // Serves one connection; true when it was dispatched.
    bool serve(VnConnection& connection, bool restrictDomain);

    VnString logfile_;
    int keep_ = 0;
};
