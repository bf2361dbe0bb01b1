/*
 * Runs the request loop of a listening server: eventloop() waits for a connection, serve() unpacks
 * its message, checks and completes it, and hands it to eventhandler(), from which a subclass
 * answers with reply(). The connection is destroyed before the next wait. reject() is a separate
 * path that polls once and turns a caller away. Log redirection and clean-up share logfile_ and
 * keep_, so redirectOutput() has to run before manageLogs() has anything to do.
 */
#include "core/VnDaemon.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "config/VnFlags.h"
#include "core/VnClient.h"
#include "core/VnDebug.h"
#include "core/VnFile.h"
#include "core/VnMacAddress.h"
#include "core/VnStringList.h"

namespace {

// Shared by all daemons of the process and atomic, so another thread may change it while a loop
// runs.
std::atomic<int> gSizeLimit{-1};

}  // namespace

VnDaemon::VnDaemon() {
    retries(kDefaultBindRetries);
}

VnDaemon::~VnDaemon() = default;

void VnDaemon::setSizeLimit(int bytes) {
    gSizeLimit = bytes;
}

int VnDaemon::sizelimit() {
    return gSizeLimit;
}

void VnDaemon::record(int bit, const VnString& line) const {
    if (!(vn_debug_verb() & bit)) {
        return;
    }
    VnDebug& d = *vn_debug_obj();
    // The lock keeps prefix, text and newline together as one record when several threads write.
    // unlock() also closes the debug file, so nothing may be written to it after that as part of
    // this record.
    d.lock();
    d.mark() << line << "\n";
    d.unlock();
}

void VnDaemon::connhandler(VnConnection&) {}

// ---------------------------------------------------------------- ports

int VnDaemon::openport(int port) {
    return openport(0, port, kTcp);
}

int VnDaemon::openport(int address, int port) {
    return openport(address, port, kTcp);
}

int VnDaemon::openport(int address, int port, int type) {
    const bool ok = VnServer::openport(address, 0, port, type);
    if (!ok || !active()) {
        // The process stays: a caller that cannot listen reports it.
        record(kErrorBit, VnString("ERROR: ") + error().value());
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- loop

int VnDaemon::eventloop(int passes) {
    VnClient client;
    // Read once per call, so a changed setting takes effect at the next eventloop().
    const bool restrictDomain = (client.config().client_flags() & kRestrictDomain) != 0;
    int dispatched = 0;
    for (;;) {
        // Only -1 means endless. Zero and other negative counts return at once, and since the test
        // comes before the decrement, a counted loop never reaches -1 by itself.
        if (passes != -1) {
            if (passes <= 0) {
                return dispatched;
            }
            --passes;
        }
        std::unique_ptr<VnConnection> c(service(-1));
        if (!c) {
            if (status() == kFailed) {
                record(kErrorBit, VnString("ERROR: ") + error().value());
                return -1;
            }
            if (passes == -1) {
                continue;
            }
            // A counted loop that finds no connection ends with 0, not with the number dispatched
            // so far.
            return 0;
        }
        if (serve(*c, restrictDomain)) {
            ++dispatched;
        }
        // The byte count must be read before the connection is destroyed on the next line.
        const long long moved = c->handled();
        c.reset();
        const int limit = gSizeLimit;
        // A negative limit turns the check off; a limit of 0 ends the loop even after a connection
        // that moved nothing.
        if (limit >= 0 && moved >= limit) {
            return dispatched;
        }
    }
}

bool VnDaemon::serve(VnConnection& c, bool restrictDomain) {
    // Raw connections carry no packed message, so they skip all checks below and count as
    // dispatched.
    if (c.type() == VnConnection::kRawTcp || c.type() == VnConnection::kSslRawTcp) {
        connhandler(c);
        return true;
    }
    int len = 0;
    std::unique_ptr<char[]> body(c.receive(len));
    if (!body) {
        return false;
    }
    // The version is set before unpacking so that a version field in the message can replace it.
    VnMessage message;
    // A peer that writes no version field is an old one.
    message.version(kMessageVersion);
    message.unpack(body.get(), len);
    body.reset();
    // Tag 0 never reaches the handler and is not counted as dispatched.
    if (message.tag() == 0) {
        return false;
    }
    if (restrictDomain && message.vorndomain().length() == 0) {
        // A stream peer gets an answer with tag 0; a UDP sender is dropped without answer or
        // record.
        if (c.type() != VnConnection::kUdp) {
            VnMessage empty(0);
            reply(empty, c);
            record(kWarningBit, VnString("WARNING: ignoring undefined domain communication - ") +
                                    c.address().stringvalue());
        }
        return false;
    }
    // A sender without a MAC address gets one made from its network address, so the handler does
    // not see a blank one.
    if (message.macaddress().blank()) {
        const VnString hex = c.address().hexvalue().replacevalue(".", ":", 1);
        message.macaddress(VnMacAddress(VnString("EE:EE:") + hex));
    }
    c.version(message.version());
    eventhandler(message.tag(), message, c);
    return true;
}

// ---------------------------------------------------------------- answers

bool VnDaemon::reply(VnMessage& message, VnConnection& connection) {
    // Stamping has to precede pack() to be part of the sent bytes, and it overwrites any address
    // the caller had set.
    message.macaddress(VnConnection::primarymacaddress());
    message.pack();
    const int sent = connection.send(message.packContents(), message.packSize());
    // Comes after send(), which reads the packed contents.
    message._clear();
    if (sent < 0) {
        record(kErrorBit, VnString("ERROR: unable to reply - ") + connection.error().value());
        return false;
    }
    // Zero bytes sent also counts as failure, but without an error record.
    return sent > 0;
}

int VnDaemon::reject(VnAddress& address) {
    const int saved = timeout();
    // A zero timeout makes this a poll. The old value is put back before the result is looked at,
    // so every return below leaves it restored.
    timeout(0);
    std::unique_ptr<VnConnection> c(service(kDeferred));
    timeout(saved);
    if (!c) {
        return 0;
    }
    // Filled in before the kind is checked, so address can change even when 0 is returned.
    address.copy(c->address());
    const int kind = c->type();
    if (kind == VnConnection::kUdp || kind == 3 || kind == VnConnection::kRawTcp ||
        kind == VnConnection::kSslRawTcp) {
        return 0;
    }
    int len = 0;
    std::unique_ptr<char[]> body(c->receive(len));
    if (!body || len <= 0) {
        return 0;
    }
    VnMessage refused(VnMessage::kRejected);
    refused.version(kMessageVersion);
    reply(refused, *c);
    return 1;
}

// ---------------------------------------------------------------- services

void VnDaemon::display() {
    for (int i = 0; i < length(); ++i) {
        VnString line("INFO: opened address: ");
        line += VnAddress(address(i)).stringvalue();
        line += " port: ";
        line += port(i);
        line += " type: ";
        line += porttype(i);
        line += ".";
        record(kInfoBit, line);
    }
    record(kInfoBit, VnString("INFO: mac address: ") + VnClient::currentmacaddress().value());
}

void VnDaemon::redirectOutput(const VnString& path, int keep) {
    if (path.length() == 0) {
        return;
    }
    if (path == VnString("stdout") || path == VnString("stderr")) {
        record(kInfoBit, VnString("INFO: pipe output to STDOUT"));
        return;
    }
    logfile_ = path;
    // With 0 kept, manageLogs() removes every numbered log it finds.
    keep_ = keep < 0 ? 0 : keep;
    record(kInfoBit, VnString("INFO: redirecting output to: '") + path + "'");
    _redirectOutput();
}

void VnDaemon::_redirectOutput() {
    if (logfile_.length() == 0) {
        return;
    }
    // Text still buffered has to reach the old destination before the streams are reopened.
    std::fflush(stdout);
    std::fflush(stderr);
    // A log that cannot be opened leaves the streams where they were
    // (freopen would close them first and leave nothing).
    FILE* probe = std::fopen(logfile_.value(), "a");
    if (!probe) {
        record(kErrorBit, VnString("ERROR: unable to open log file '") + logfile_ + "'");
        return;
    }
    std::fclose(probe);
    // Both streams append to the same file, so neither overwrites what the other wrote.
    if (!std::freopen(logfile_.value(), "a", stdout) ||
        !std::freopen(logfile_.value(), "a", stderr)) {
        return;
    }
    vn_debug_filename(logfile_, 0);
}

void VnDaemon::manageLogs() {
    if (logfile_.length() == 0) {
        return;
    }
    VnStringList logs;
    vn_debug_logfiles(logfile_, logs);
    logs.sort(vn_daemon_filecmp);
    // The sort order decides what survives: with keep_ 3 and five logs, entries 3 and 4 are
    // removed.
    for (int i = keep_; i < logs.length(); ++i) {
        const VnString* name = logs.get(i);
        if (!name) {
            continue;
        }
        record(kInfoBit, VnString("INFO: removing log file: ") + *name);
        VnFile::remove(*name);
    }
}
