// The API's reply checks against any reply: a supervisor on loopback (a
// thread of this process) answers each call with the input as its message
// body; the call must fail or succeed cleanly, within its time-out, with a
// reason when it fails. The first input byte picks the call. The job and
// worker queries are asked twice, into a list and with each record handed
// over as it is read (VnRecordSink): both must give the same answer and the
// same records. Then once more with the reply inflated as it is decoded
// (VnInflateWindow), in small steps that poison every byte not asked for
// yet or given back: the same answer and records again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "config/VnEnv.h"
#include "core/VnClient.h"
#include "core/VnConnection.h"
#include "core/VnDebug.h"
#include "core/VnDir.h"
#include "core/VnInflateWindow.h"
#include "core/VnList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnSupeList.h"

namespace {

std::mutex gMutex;
std::string gReply;
int gListen = -1;

// Answers every connection: the request is read, the current input goes
// back as one frame.
void serve() {
    for (;;) {
        const int c = ::accept4(gListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) {
            continue;
        }
        VnConnection conn(c, VnConnection::kTcp, 1000);
        int len = 0;
        delete[] conn.receive(len);
        std::string reply;
        {
            std::lock_guard<std::mutex> guard(gMutex);
            reply = gReply;
        }
        conn.send(reply.data(), static_cast<int>(reply.size()));
    }
}

void noPause(int) {}

// The packed bytes of a record.
template <typename T>
std::string packed(T& record) {
    record.pack();
    std::string bytes(record.packContents(), static_cast<size_t>(record.packSize()));
    record._clear();
    return bytes;
}

template <typename T>
class Gather : public VnRecordSink<T> {
public:
    void begin() override { records.clear(); }
    void take(std::unique_ptr<T> record) override { records.push_back(packed(*record)); }
    std::vector<std::string> records;
};

// Whether the records handed over are the list's.
template <typename List, typename Record>
bool same(const List& list, const Gather<Record>& sink) {
    if (sink.records.size() != static_cast<size_t>(list.length())) {
        return false;
    }
    for (int i = 0; i < list.length(); ++i) {
        if (packed(*list.get(i)) != sink.records[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The query into a list, then with the records handed over, then handed
// over from a reply inflated as it is decoded in steps of `step` compressed
// bytes: the same answer and records, else abort (a finding).
template <typename List, typename Record, typename Query>
bool allWays(Query query, int step) {
    VnQuery q1;
    List list;
    const bool listed = query(q1, list);
    VnQuery q2;
    Gather<Record> sink;
    const bool handed = query(q2, sink);
    if (listed != handed || (listed && !same(list, sink))) {
        std::abort();
    }
    VnInflateWindow::streamFrom(1);
    VnInflateWindow::testSteps(step, 0);
    VnQuery q3;
    Gather<Record> streamed;
    const bool inflating = query(q3, streamed);
    VnInflateWindow::testSteps(0, 0);
    VnInflateWindow::streamFrom(0);
    if (listed != inflating || (listed && !same(list, streamed))) {
        std::abort();
    }
    return listed;
}

std::string gFolder;

// The settings folder goes when the process ends.
void removeFolder() {
    VnDir(VnString(gFolder.c_str())).remove();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vn_debug_filename(VnString("/dev/null"), 0);
    VnConnection::minimumWait(10);
    VnConnection::defaultMaxlength(4 << 20);
    VnClient::pause(noPause);
    const char* base = ::getenv("TMPDIR");
    std::string folder =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vn-fuzz-api.XXXXXX";
    if (::mkdtemp(&folder[0]) == nullptr) {
        std::abort();
    }
    gFolder = folder;
    std::atexit(removeFolder);
    VnClient::tempdir(VnString(folder.c_str()));

    gListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sin {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof sin;
    if (::bind(gListen, reinterpret_cast<struct sockaddr*>(&sin), sizeof sin) != 0 ||
        ::listen(gListen, 8) != 0 ||
        ::getsockname(gListen, reinterpret_cast<struct sockaddr*>(&sin), &n) != 0) {
        std::abort();
    }
    const std::string conf = folder + "/vn.conf";
    if (std::FILE* f = std::fopen(conf.c_str(), "w")) {
        std::fprintf(f,
                     "supervisor_host = 127.0.0.1\nsupervisor_port = %d\nclient_timeout = 1000\n",
                     ntohs(sin.sin_port));
        std::fclose(f);
    }
    VnClient::settings(VnString(conf.c_str()), VnEnv());
    vnsetsupervisor(VnString("127.0.0.1"));
    vnsettimeout(1000);
    std::thread(serve).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(gMutex);
        gReply.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    VnQuery query;
    bool ok = false;
    // The streamed decode's step, from the byte that picks the call.
    const int step = 1 + (data[0] / 3) % 64;
    switch (data[0] % 3) {
        case 0:
            ok = allWays<VnHostList, VnHost>(
                [](VnQuery& q, auto& out) { return vnhostinfo(q, out); }, step);
            break;
        case 1:
            ok = allWays<VnJobList, VnJob>([](VnQuery& q, auto& out) { return vnjobinfo(q, out); },
                                           step);
            break;
        default: {
            VnSupeList supes;
            ok = vnsupervisorinfo(supes);
            break;
        }
    }
    if (!ok) {
        (void)vnlastfailure().error.reason();
        (void)vnerror().reason();
    }
    return 0;
}
