// The receive path as a peer drives it: the input is what arrives on the
// socket (frame header, zlib stream), read by the connection, inflated,
// unpacked as a message and then as each kind of list. Nothing may crash,
// hang or take memory out of proportion to the input (scripts/fuzz runs
// this with a malloc limit). The frame is then received once more and its
// message decoded as it is inflated (VnInflateWindow), in steps that poison
// every byte not asked for yet or given back: the verdict must be zlib's on
// the whole stream and the message the one decoded from the whole body.
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "api/VnAccess.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"
#include "core/VnHostnameList.h"
#include "core/VnInflateWindow.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "model/VnHostList.h"
#include "model/VnJobList.h"
#include "model/VnSubjobList.h"
#include "model/VnVariableList.h"
#include "model/VnWorkList.h"

namespace {

template <typename List>
void asList(const char* bytes, int n) {
    List list;
    list.unpack(bytes, n);
    list.pack();
}

// A connection reading the input as a peer sends it.
class Peer {
public:
    Peer(const uint8_t* data, size_t size) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        size_t done = 0;
        while (done < size) {
            const ssize_t w = ::send(fds_[1], data + done, size - done, MSG_NOSIGNAL);
            if (w <= 0) {
                break;
            }
            done += static_cast<size_t>(w);
        }
        ::shutdown(fds_[1], SHUT_WR);
    }
    ~Peer() {
        if (fds_[1] >= 0) {
            ::close(fds_[1]);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool ok() const { return fds_[0] >= 0; }
    // The reading end, which the connection closes.
    int socket() const { return fds_[0]; }

private:
    int fds_[2];
};

int be32(const uint8_t* p) {
    return static_cast<int>(
        (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
        (static_cast<unsigned int>(p[2]) << 8) | static_cast<unsigned int>(p[3]));
}

// zlib's verdict on the frame's whole stream: exactly the announced length.
bool zlibInflates(const uint8_t* data, size_t size) {
    if (size < 9) {
        return false;
    }
    const int clen = be32(data + 1);
    const int ulen = be32(data + 5);
    if (clen <= 0 || ulen <= 0 || static_cast<size_t>(clen) > size - 9) {
        return false;
    }
    std::string out(static_cast<size_t>(ulen) + 1, '\0');
    uLongf n = static_cast<uLongf>(out.size());
    uLong in = static_cast<uLong>(clen);
    const int rc = ::uncompress2(reinterpret_cast<Bytef*>(&out[0]), &n, data + 9, &in);
    return rc == Z_OK && n == static_cast<uLongf>(ulen);
}

std::string packed(VnPack& p) {
    p.pack();
    std::string bytes(p.packContents(), static_cast<size_t>(p.packSize()));
    p._clear();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn_debug_filename(VnString("/dev/null"), 0);
    // A bomb may announce at most this much: the fuzzer's memory is bounded.
    VnConnection::defaultMaxlength(4 << 20);
    VnConnection::minimumWait(10);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    int len = 0;
    std::unique_ptr<char[]> body;
    {
        Peer peer(data, size);
        if (!peer.ok()) {
            return 0;
        }
        VnConnection c(peer.socket(), VnConnection::kTcp, 100);
        body.reset(c.receive(len));
        (void)c.error().reason();
    }
    std::string whole;
    if (body && len > 0) {
        VnMessage message;
        message.unpack(body.get(), len);
        whole = packed(message);
        asList<VnHostList>(body.get(), len);
        asList<VnJobList>(body.get(), len);
        asList<VnWorkList>(body.get(), len);
        asList<VnSubjobList>(body.get(), len);
        asList<VnVariableList>(body.get(), len);
        asList<VnAccessList>(body.get(), len);
        asList<VnStringList>(body.get(), len);
        asList<VnHostnameList>(body.get(), len);
    }

    Peer peer(data, size);
    if (!peer.ok()) {
        return 0;
    }
    VnInflateWindow::streamFrom(1);
    VnInflateWindow::testSteps(1 + static_cast<int>(size % 61), 0);
    {
        VnConnection c(peer.socket(), VnConnection::kTcp, 100);
        VnInflateWindow window;
        int n = 0;
        const char* bytes = c.receiveKept(n, &window);
        if (window.active()) {
            VnMessage message;
            const int rc = message.unpack(window);
            const bool sound = c.finishStreamed(window) && rc != VnPack::kUnpackBroken;
            if (sound != zlibInflates(data, size)) {
                std::abort();  // judged otherwise than the stream is
            }
            if (sound && body && packed(message) != whole) {
                std::abort();  // decoded otherwise than the whole body
            }
        } else if (bytes != nullptr && !body) {
            std::abort();  // a body only the second time
        }
    }
    VnInflateWindow::testSteps(0, 0);
    VnInflateWindow::streamFrom(0);
    return 0;
}
