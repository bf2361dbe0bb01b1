// The receive path as a peer drives it: the input is what arrives on the
// socket (frame header, zlib stream), read by the connection, inflated,
// unpacked as a message and then as each kind of list. Nothing may crash,
// hang or take memory out of proportion to the input (scripts/fuzz runs
// this with a malloc limit).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "api/VnAccess.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"
#include "core/VnHostnameList.h"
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
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return 0;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t w = ::send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (w <= 0) {
            break;
        }
        done += static_cast<size_t>(w);
    }
    ::shutdown(fds[1], SHUT_WR);
    int len = 0;
    std::unique_ptr<char[]> body;
    {
        VnConnection c(fds[0], VnConnection::kTcp, 100);
        body.reset(c.receive(len));
        (void)c.error().reason();
    }
    ::close(fds[1]);
    if (!body || len <= 0) {
        return 0;
    }
    VnMessage message;
    message.unpack(body.get(), len);
    asList<VnHostList>(body.get(), len);
    asList<VnJobList>(body.get(), len);
    asList<VnWorkList>(body.get(), len);
    asList<VnSubjobList>(body.get(), len);
    asList<VnVariableList>(body.get(), len);
    asList<VnAccessList>(body.get(), len);
    asList<VnStringList>(body.get(), len);
    asList<VnHostnameList>(body.get(), len);
    return 0;
}
