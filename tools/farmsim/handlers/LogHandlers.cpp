// The supervisor's log reader, history and statistics. A log request names
// jobs (whole, every instance, or one instance) and work items in a command;
// its "pos" and "len" filters choose the byte window of every log (len 0:
// sizes only; without len: to the end). A job's history comes from the
// farm's records; statistics are one small text per instance.
#include <regex>
#include <string>
#include <vector>

#include "api/VnCommand.h"
#include "core/VnError.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "model/VnHistoryList.h"
#include "model/VnJob.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace {

const VnCommand* commandOf(const VnMessage& request) {
    return request.contenttype() == VnCommand::kType
               ? dynamic_cast<const VnCommand*>(request.content())
               : nullptr;
}

// The command of the request, or null after an error reply when the request
// carries none.
const VnCommand* commandOrError(FarmSim& sim, const VnMessage& request, VnMessage& reply) {
    const VnCommand* c = commandOf(request);
    if (c == nullptr) {
        sim.errorReply(reply, "request content is not a command");
    }
    return c;
}

// Calls fn(job, instance) for each instance of the command's job ids (an
// instance id narrows an entry to that instance); missing jobs are skipped.
template <typename Fn>
void forEachInstance(FarmState& state, const VnCommand& c, Fn fn) {
    for (int i = 0; i < c.jobids().length(); ++i) {
        const VnJobId* id = c.jobids().get(i);
        VnJob* job = id ? state.findJob(id->id()) : nullptr;
        if (job == nullptr) {
            continue;
        }
        for (int s = 0; s < job->subjobs().length(); ++s) {
            const VnSubjob* sub = job->subjobs().get(s);
            if (sub != nullptr && (id->subid() < 0 || sub->id() == id->subid())) {
                fn(*job, *sub);
            }
        }
    }
}

// The window of the last "pos" and "len" filters with a value.
void window(const VnCommand& c, long long& pos, long long& len) {
    pos = 0;
    len = -1;
    for (int i = 0; i < c.filters().length(); ++i) {
        const VnFilter* f = c.filters().get(i);
        if (f == nullptr || f->fields().length() == 0 || f->fields().get(0) == nullptr) {
            continue;
        }
        const long long v = f->fields().get(0)->value().integervalue();
        if (f->name() == VnString("pos")) {
            pos = v;
        } else if (f->name() == VnString("len")) {
            len = v;
        }
    }
}

std::string cut(const std::string& text, long long pos, long long len) {
    const long long size = static_cast<long long>(text.size());
    if (pos < 0) {
        pos = size + pos < 0 ? 0 : size + pos;
    }
    if (pos >= size || len == 0) {
        return std::string();
    }
    const long long n = len < 0 || pos + len > size ? size - pos : len;
    return text.substr(static_cast<size_t>(pos), static_cast<size_t>(n));
}

// The sections of a log that belong to one work item: from each of its
// "got work:" lines to the next "got work:" line of another item.
std::string sections(const std::string& text, const std::string& workname) {
    static const std::regex kGotWork("got work:\\s*\\d+:(.+)\\s+-");
    std::string out;
    bool inside = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        std::smatch m;
        if (std::regex_search(line, m, kGotWork)) {
            std::string name = m[1].str();
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
                name.pop_back();
            }
            inside = name == workname;
        }
        if (inside) {
            out += line;
        }
        at = end;
    }
    return out;
}

VnLog* chunk(int job, int sub, int cls, const std::string& whole, long long pos, long long len) {
    VnLog* log = new VnLog();
    log->jobid(job);
    log->subid(sub);
    log->cls(cls);
    log->pos(static_cast<int>(pos));
    const std::string data = cut(whole, pos, len);
    log->data(data.data(), static_cast<int>(data.size()));
    return log;
}

void logs(FarmSim& sim, VnMessage& request, VnMessage& reply, int logtype) {
    const VnCommand* c = commandOrError(sim, request, reply);
    if (c == nullptr) {
        return;
    }
    long long pos = 0;
    long long len = -1;
    window(*c, pos, len);
    VnLogList* out = new VnLogList();
    FarmState& state = sim.state();
    for (int i = 0; i < c->workids().length(); ++i) {
        const VnWorkId* w = c->workids().get(i);
        if (w == nullptr || w->name().length() == 0) {
            continue;
        }
        const int sub = state.instanceOfWork(w->id(), w->name());
        const std::string whole =
            sub < 0 ? std::string() : sections(state.log(w->id(), sub, logtype), w->name().value());
        VnLog* log = chunk(w->id(), sub, logtype, whole, pos, len);
        log->workname(w->name());
        log->fullsize(static_cast<long long>(whole.size()));
        out->push(log);
    }
    forEachInstance(state, *c, [&](const VnJob& job, const VnSubjob& sub) {
        const std::string whole = state.log(job.id(), sub.id(), logtype);
        VnLog* log = chunk(job.id(), sub.id(), logtype, whole, pos, len);
        log->host(sub.host());
        log->fullsize(static_cast<long long>(whole.size()));
        out->push(log);
    });
    reply.content(out);
}

void stdoutLogs(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    logs(sim, request, reply, VnLog::kOut);
}

void stderrLogs(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    logs(sim, request, reply, VnLog::kErr);
}

// One statistics text per instance of the named jobs.
void statistics(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnCommand* c = commandOrError(sim, request, reply);
    if (c == nullptr) {
        return;
    }
    VnLogList* out = new VnLogList();
    forEachInstance(sim.state(), *c, [&](const VnJob& job, const VnSubjob& sub) {
        const std::string text = sim.state().stats(job, sub);
        VnLog* log = chunk(job.id(), sub.id(), VnLog::kStats, text, 0, -1);
        log->fullsize(static_cast<long long>(text.size()));
        out->push(log);
    });
    reply.content(out);
}

// The history of the named jobs (an instance id narrows it to that
// instance), oldest first.
void history(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnCommand* c = commandOrError(sim, request, reply);
    if (c == nullptr) {
        return;
    }
    VnHistoryList* out = new VnHistoryList();
    const VnHistoryList& all = sim.state().history();
    for (int k = 0; k < all.length(); ++k) {
        const VnHistory* h = all.get(k);
        if (h == nullptr) {
            continue;
        }
        bool wanted = false;
        for (int i = 0; i < c->jobids().length() && !wanted; ++i) {
            const VnJobId* id = c->jobids().get(i);
            wanted = id != nullptr && id->id() == h->jobid() &&
                     (id->subid() < 0 || id->subid() == h->subid());
        }
        for (int i = 0; i < c->workids().length() && !wanted; ++i) {
            const VnWorkId* w = c->workids().get(i);
            wanted = w != nullptr && w->id() == h->jobid() && w->name() == h->workid();
        }
        if (wanted) {
            VnHistory* copy = new VnHistory();
            copy->copy(*h);
            out->push(copy);
        }
    }
    reply.content(out);
}

}  // namespace

FARMSIM_HANDLER(kVnStdout, stdoutLogs)
FARMSIM_HANDLER(kVnStderr, stderrLogs)
FARMSIM_HANDLER(kVnStats, statistics)
FARMSIM_HANDLER(kVnHistory, history)
