#include "api/VnApiLogs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <utility>

#include "api/VnApi.h"
#include "api/VnCommand.h"
#include "config/VnClientConfig.h"
#include "core/VnClient.h"
#include "core/VnTags.h"
#include "model/VnHistoryList.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace {

constexpr int kWindow = 1024000;
const char kUseSupervisor[] = "USE_SUPERVISOR";

VnApiRequest logRequest(int tag, VnCommand& command, VnClient* client) {
    VnApiRequest r(tag);
    r.content = &command;
    r.examineErrors = false;
    r.client = client;
    return r;
}

// Reads the logs from the local tree when the caller's machine sees the
// folder of one of the command's jobs; false when they must come from the
// supervisor.
bool readLocally(VnClient& client, const VnCommand& command, VnLogList& logs, int code) {
    const VnString stored = _vn_stored_clientlogpath();
    if (stored == VnString(kUseSupervisor)) {
        return false;
    }
    const VnString root = stored.length() > 0 ? stored : client.logpath();
    if (!VnLog::islocal(root, command)) {
        return false;
    }
    logs.load(root, command, code);
    return true;
}

VnFilter* lastNamed(VnCommand& command, const char* name, VnField** firstValue) {
    VnFilter* found = nullptr;
    VnFilterList& filters = command.filters();
    for (int i = 0; i < filters.length(); ++i) {
        VnFilter* f = filters.get(i);
        if (f == nullptr || !(f->name() == VnString(name))) {
            continue;
        }
        found = f;
        if (firstValue != nullptr) {
            *firstValue = f->fields().length() > 0 ? f->fields().get(0) : nullptr;
        }
    }
    return found;
}

// The chunked read: every exchange asks for the next window of all the
// command's logs at once, from where the longest log's last chunk ended.
bool readChunked(VnClient& client, VnCommand& command, VnLogList& logs, int tag) {
    VnField* pos = nullptr;
    lastNamed(command, "pos", &pos);
    long long start = 0;
    if (pos != nullptr) {
        start = pos->value().integervalue();
        if (start < 0) {
            pos->value(VnString("0"));
            start = 0;
        }
    } else {
        VnFilter* f = new VnFilter(VnString("pos"), VnString("0"));
        command.filters().push(f);
        pos = f->fields().get(0);
    }
    command.filters().push(new VnFilter(VnString("len"), VnString(kWindow)));

    // Records of the caller's list by job and instance, so that later windows
    // extend them.
    std::map<std::pair<int, int>, VnLog*> byInstance;
    for (int i = 0; i < logs.length(); ++i) {
        VnLog* log = logs.get(i);
        if (log != nullptr) {
            byInstance.emplace(std::make_pair(log->jobid(), log->subid()), log);
        }
    }

    VnApiRequest request = logRequest(tag, command, &client);
    request.expected = VnLogList::kType;
    for (;;) {
        VnMessage reply;
        if (!_vn_exchange(request, reply)) {
            return false;
        }
        VnLogList* window = _vn_content_as<VnLogList>(reply);
        if (window == nullptr) {
            _vn_say_unusable(request, reply);
            return false;
        }
        if (window->length() == 0) {
            return true;
        }
        bool anyData = false;
        int longest = 0;
        while (window->length() > 0) {
            VnLog* chunk = window->shift();
            if (chunk == nullptr) {
                break;
            }
            const int n = chunk->data().length();
            anyData = anyData || n > 0;
            longest = n > longest ? n : longest;
            auto it = byInstance.find(std::make_pair(chunk->jobid(), chunk->subid()));
            if (it != byInstance.end()) {
                it->second->append(chunk->data());
                delete chunk;
            } else {
                byInstance.emplace(std::make_pair(chunk->jobid(), chunk->subid()), chunk);
                logs.push(chunk);
            }
        }
        if (!anyData) {
            return true;
        }
        start += longest;
        if (start > INT_MAX) {
            // Positions travel as 32-bit numbers: a log past that cannot be
            // asked for, so stop with what has arrived.
            return true;
        }
        pos->value(VnString(static_cast<int>(start)));
    }
}

}  // namespace

bool vnhist(VnCommand& command, VnHistoryList& history) {
    return _vn_fetch_list(logRequest(kVnHistory, command, nullptr), history);
}

bool vnstats(VnCommand& command, VnLogList& logs) {
    VnClient client;
    if (readLocally(client, command, logs, VnLog::kStats)) {
        return true;
    }
    return _vn_fetch_list(logRequest(kVnStats, command, &client), logs);
}

bool vnstdout(VnCommand& command, VnLogList& logs) {
    return _vn_get_log(command, logs, VnLog::kOut);
}

bool vnstderr(VnCommand& command, VnLogList& logs) {
    return _vn_get_log(command, logs, VnLog::kErr);
}

bool _vn_get_log(VnCommand& command, VnLogList& logs, int logtype) {
    if (logtype != VnLog::kOut && logtype != VnLog::kErr) {
        std::fprintf(stderr, "ERROR: unknown logtype: %d\n", logtype);
        std::fflush(stderr);
        return false;
    }
    VnClient client;
    if (readLocally(client, command, logs, logtype)) {
        return true;
    }
    const int tag = logtype == VnLog::kOut ? kVnStdout : kVnStderr;
    if (lastNamed(command, "len", nullptr) != nullptr) {
        // The caller chose the window: one exchange, records moved as sent.
        return _vn_fetch_list(logRequest(tag, command, &client), logs);
    }
    return readChunked(client, command, logs, tag);
}

int vnstdoutstream(int job, int instance, int position, VnString& out) {
    return _vn_logstream(job, instance, position, out, VnLog::kOut);
}

int vnstderrstream(int job, int instance, int position, VnString& out) {
    return _vn_logstream(job, instance, position, out, VnLog::kErr);
}

int _vn_logstream(int job, int instance, int position, VnString& out, int logtype) {
    out = VnString();
    // Fresh settings for every call, from where clients read theirs.
    const VnClient client;
    const VnString path =
        VnLog::joblogfile(client.config().worker_logpath(), job, instance, logtype);
    const int fd = ::open(path.value(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // A negative position cannot be sought to; read from the start instead.
    long long at = position < 0 ? 0 : position;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        if (at + n > INT_MAX) {
            break;  // the position result is a 32-bit number
        }
        out.append(buffer, static_cast<int>(n));
        at += n;
    }
    ::close(fd);
    return static_cast<int>(at);
}
