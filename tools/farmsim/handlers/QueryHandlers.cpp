// The supervisor's record queries: jobs and workers selected by filters,
// cut to the asked fields, ordered and limited; the dispatch orders; the
// running instances; the farm's supervisors; and the worker side's own
// record and assignments.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/VnQuery.h"
#include "core/VnError.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "model/VnAssignmentList.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnSupeList.h"

namespace {

// ---- field tables: how a named field reads (for filters and ordering) and
// copies (for the reply's cut records) ----

template <typename Record>
struct FieldDef {
    const char* name;
    std::function<std::string(const Record&)> text;
    std::function<void(Record&, const Record&)> copy;
};

std::string num(long long v) {
    return std::to_string(v);
}

#define VN_SIM_INT(Rec, fname, getter)                         \
    {                                                          \
        fname, [](const Rec& r) { return num(r.getter()); },   \
            [](Rec& d, const Rec& s) { d.getter(s.getter()); } \
    }
#define VN_SIM_STR(Rec, fname, getter)                         \
    {                                                          \
        fname, [](const Rec& r) { return r.getter().str(); },  \
            [](Rec& d, const Rec& s) { d.getter(s.getter()); } \
    }
#define VN_SIM_TIME(Rec, fname, getter)                              \
    {                                                                \
        fname, [](const Rec& r) { return num(r.getter().value()); }, \
            [](Rec& d, const Rec& s) { d.getter(s.getter()); }       \
    }
#define VN_SIM_STATUS(Rec, fname, getter)                             \
    {                                                                 \
        fname, [](const Rec& r) { return r.getter().value().str(); }, \
            [](Rec& d, const Rec& s) { d.getter(s.getter()); }        \
    }
// A nested list of the record (instances, work items, callbacks, child
// jobs): whole copies of its elements.
#define VN_SIM_LIST(Rec, fname, getter)                                                 \
    {                                                                                   \
        fname, [](const Rec&) { return std::string(); },                                \
            [](Rec& d, const Rec& s) { d.getter().copy(const_cast<Rec&>(s).getter()); } \
    }
#define VN_SIM_TALLY(Rec, fname, getter)                          \
    {                                                             \
        fname, [](const Rec&) { return std::string(); },          \
            [](Rec& d, const Rec& s) { d.getter() = s.getter(); } \
    }

const std::vector<FieldDef<VnJob>>& jobFields() {
    static const std::vector<FieldDef<VnJob>> table = {
        VN_SIM_INT(VnJob, "id", id),
        VN_SIM_INT(VnJob, "pid", pid),
        VN_SIM_INT(VnJob, "pgrp", pgrp),
        VN_SIM_STR(VnJob, "cluster", cluster),
        VN_SIM_INT(VnJob, "priority", priority),
        VN_SIM_STATUS(VnJob, "status", status),
        VN_SIM_STR(VnJob, "username", user),
        VN_SIM_STR(VnJob, "user", user),
        VN_SIM_STR(VnJob, "name", name),
        VN_SIM_STR(VnJob, "label", label),
        VN_SIM_INT(VnJob, "flags", flags),
        VN_SIM_INT(VnJob, "cpus", cpus),
        VN_SIM_INT(VnJob, "max_cpus", max_cpus),
        VN_SIM_INT(VnJob, "todo", todo),
        VN_SIM_STR(VnJob, "data", data),
        VN_SIM_STR(VnJob, "restrictions", restrictions),
        VN_SIM_STR(VnJob, "requirements", requirements),
        VN_SIM_STR(VnJob, "reservations", reservations),
        VN_SIM_STR(VnJob, "hosts", hosts),
        VN_SIM_STR(VnJob, "omithosts", omithosts),
        VN_SIM_STR(VnJob, "groups", groups),
        VN_SIM_STR(VnJob, "omitgroups", omitgroups),
        {"env", [](const VnJob&) { return std::string(); },
         [](VnJob& d, const VnJob& s) { d.env(s.env()); }},
        VN_SIM_STR(VnJob, "prototype", prototype),
        VN_SIM_STR(VnJob, "path", path),
        VN_SIM_STR(VnJob, "reason", reason),
        VN_SIM_TALLY(VnJob, "cpustally", cpustally),
        VN_SIM_TALLY(VnJob, "todotally", todotally),
        VN_SIM_TIME(VnJob, "lastupdate", lastupdate),
        VN_SIM_TIME(VnJob, "timesubmit", timesubmit),
        VN_SIM_TIME(VnJob, "timestart", timestart),
        VN_SIM_TIME(VnJob, "timecomplete", timecomplete),
        VN_SIM_TIME(VnJob, "eta", eta),
        VN_SIM_STR(VnJob, "prod_show", prod_show),
        VN_SIM_STR(VnJob, "prod_shot", prod_shot),
        VN_SIM_STR(VnJob, "prod_seq", prod_seq),
        VN_SIM_STR(VnJob, "prod_client", prod_client),
        VN_SIM_STR(VnJob, "prod_dept", prod_dept),
        VN_SIM_STR(VnJob, "prod_custom1", prod_custom1),
        VN_SIM_STR(VnJob, "prod_custom2", prod_custom2),
        VN_SIM_STR(VnJob, "prod_custom3", prod_custom3),
        VN_SIM_STR(VnJob, "prod_custom4", prod_custom4),
        VN_SIM_STR(VnJob, "prod_custom5", prod_custom5),
        VN_SIM_STR(VnJob, "dependency", dependency),
        // The job's nested records, asked for by these names (the GUI's job
        // refresh asks for "work", "subjobs", "callbacks" and "data").
        VN_SIM_LIST(VnJob, "work", agenda),
        VN_SIM_LIST(VnJob, "agenda", agenda),
        VN_SIM_LIST(VnJob, "subjobs", subjobs),
        VN_SIM_LIST(VnJob, "callbacks", callbacks),
        VN_SIM_LIST(VnJob, "children", children),
    };
    return table;
}

const std::vector<FieldDef<VnHost>>& hostFields() {
    static const std::vector<FieldDef<VnHost>> table = {
        VN_SIM_STR(VnHost, "name", name),
        VN_SIM_STR(VnHost, "cluster", cluster),
        VN_SIM_STR(VnHost, "description", description),
        {"state", [](const VnHost& h) { return h.state().value().str(); },
         [](VnHost& d, const VnHost& s) { d.state(s.state()); }},
        VN_SIM_STR(VnHost, "resources", resources),
        VN_SIM_STR(VnHost, "restrictions", restrictions),
        VN_SIM_STR(VnHost, "reason", reason),
        VN_SIM_STR(VnHost, "properties", properties),
        VN_SIM_STR(VnHost, "groups", groups),
        VN_SIM_STR(VnHost, "locks", locks),
        VN_SIM_INT(VnHost, "flags", flags),
        VN_SIM_TIME(VnHost, "lastupdate", lastupdate),
    };
    return table;
}

template <typename Record>
const FieldDef<Record>* findField(const std::vector<FieldDef<Record>>& table,
                                  const VnString& name) {
    const std::string n = name.str();
    for (const FieldDef<Record>& f : table) {
        if (n == f.name) {
            return &f;
        }
    }
    return nullptr;
}

bool isNumber(const std::string& s) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    std::strtoll(s.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

// "%" and "*" match any run of characters, "_" and "?" one character.
bool like(const char* p, const char* s) {
    for (; *p != '\0'; ++p, ++s) {
        if (*p == '%' || *p == '*') {
            for (const char* t = s;; ++t) {
                if (like(p + 1, t)) {
                    return true;
                }
                if (*t == '\0') {
                    return false;
                }
            }
        }
        if (*s == '\0' || (*p != '_' && *p != '?' && *p != *s)) {
            return false;
        }
    }
    return *s == '\0';
}

bool compare(const std::string& have, const std::string& sign, const std::string& want) {
    if (sign == "*") {
        return true;
    }
    if (sign == "~" || sign == "%") {
        return want.find_first_of("%*_?") == std::string::npos
                   ? have.find(want) != std::string::npos
                   : like(want.c_str(), have.c_str());
    }
    int order;
    if (isNumber(have) && isNumber(want)) {
        const long long a = std::atoll(have.c_str());
        const long long b = std::atoll(want.c_str());
        order = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        order = have.compare(want);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (sign == ">")
        return order > 0;
    if (sign == "<")
        return order < 0;
    if (sign == ">=")
        return order >= 0;
    if (sign == "<=")
        return order <= 0;
    if (sign == "!=" || sign == "<>")
        return order != 0;
    return order == 0;
}

// A record passes when every filter holds; a filter holds when one of its
// values compares true (a value's own sign before the filter's), inverted
// by neg. A filter on an unknown field selects nothing, as the supervisor's
// database would refuse the column.
template <typename Record>
bool selected(const Record& r, const VnFilterList& filters,
              const std::vector<FieldDef<Record>>& table) {
    for (int i = 0; i < filters.length(); ++i) {
        const VnFilter* f = filters.get(i);
        if (f == nullptr) {
            continue;
        }
        const FieldDef<Record>* def = findField(table, f->name());
        if (def == nullptr) {
            return false;
        }
        const std::string have = def->text(r);
        bool any = f->fields().length() == 0;
        for (int k = 0; k < f->fields().length() && !any; ++k) {
            const VnField* v = f->fields().get(k);
            if (v == nullptr) {
                continue;
            }
            std::string sign = v->sign().length() > 0 ? v->sign().str() : f->sign().str();
            std::string want = v->value().str();
            // A value text ">=5" arrives as sign ">" and value "=5".
            if ((sign == ">" || sign == "<" || sign == "!") && !want.empty() && want[0] == '=') {
                sign += '=';
                want.erase(0, 1);
            }
            any = compare(have, sign, want);
        }
        if ((f->neg() != 0) == any) {
            return false;
        }
    }
    return true;
}

// "field [ASC|DESC]" clauses separated by commas.
template <typename Record>
void order(std::vector<const Record*>& rows, const VnString& clause,
           const std::vector<FieldDef<Record>>& table) {
    struct Key {
        const FieldDef<Record>* def;
        bool desc;
    };
    std::vector<Key> keys;
    std::string text = clause.str();
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        std::string part = text.substr(at, comma - at);
        at = comma + 1;
        std::vector<std::string> words;
        size_t w = 0;
        while (w < part.size()) {
            while (w < part.size() && part[w] == ' ')
                ++w;
            size_t e = part.find(' ', w);
            if (e == std::string::npos)
                e = part.size();
            if (e > w)
                words.push_back(part.substr(w, e - w));
            w = e;
        }
        if (words.empty()) {
            continue;
        }
        const FieldDef<Record>* def = findField(table, VnString(words[0].c_str()));
        if (def != nullptr) {
            const bool desc = words.size() > 1 && (words[1] == "DESC" || words[1] == "desc");
            keys.push_back({def, desc});
        }
    }
    if (keys.empty()) {
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&keys](const Record* a, const Record* b) {
        for (const Key& k : keys) {
            const std::string x = k.def->text(*a);
            const std::string y = k.def->text(*b);
            if (x == y) {
                continue;
            }
            bool less;
            if (isNumber(x) && isNumber(y)) {
                less = std::atoll(x.c_str()) < std::atoll(y.c_str());
            } else {
                less = x < y;
            }
            return k.desc ? !less : less;
        }
        return false;
    });
}

// The reply records: whole copies when the query names no fields, else
// records with only the named fields set (the id always, so that a client
// can tell them apart).
template <typename Record, typename List>
void answer(const VnQuery& q, const List& source, List& out,
            const std::vector<FieldDef<Record>>& table, const char* key) {
    std::vector<const Record*> rows;
    for (int i = 0; i < source.length(); ++i) {
        const Record* r = source.get(i);
        if (r != nullptr && selected(*r, q.filters(), table)) {
            rows.push_back(r);
        }
    }
    order(rows, q.order_by(), table);
    if (q.limit() > 0 && rows.size() > static_cast<size_t>(q.limit())) {
        rows.resize(static_cast<size_t>(q.limit()));
    }
    std::vector<const FieldDef<Record>*> wanted;
    for (int i = 0; i < q.fields().length(); ++i) {
        const VnField* f = q.fields().get(i);
        const FieldDef<Record>* def = f ? findField(table, f->value()) : nullptr;
        if (def != nullptr) {
            wanted.push_back(def);
        }
    }
    const FieldDef<Record>* id = findField(table, VnString(key));
    for (const Record* r : rows) {
        Record* copy = new Record();
        if (q.fields().length() == 0) {
            copy->copy(*r);
        } else {
            if (id != nullptr) {
                id->copy(*copy, *r);
            }
            for (const FieldDef<Record>* def : wanted) {
                def->copy(*copy, *r);
            }
        }
        out.push(copy);
    }
}

const VnQuery* queryOf(const VnMessage& request) {
    return request.contenttype() == VnQuery::kType ? dynamic_cast<const VnQuery*>(request.content())
                                                   : nullptr;
}

// The query of the request, or null after an error reply when the request
// carries none.
const VnQuery* queryOrError(FarmSim& sim, const VnMessage& request, VnMessage& reply) {
    const VnQuery* q = queryOf(request);
    if (q == nullptr) {
        sim.errorReply(reply, "request content is not a query");
    }
    return q;
}

// The records of source that the request's query selects, with its fields.
template <typename Record, typename List>
void answerQuery(FarmSim& sim, const VnMessage& request, VnMessage& reply, const List& source,
                 const std::vector<FieldDef<Record>>& fields, const char* key) {
    if (const VnQuery* q = queryOrError(sim, request, reply)) {
        List* out = new List();
        answer<Record>(*q, source, *out, fields, key);
        reply.content(out);
    }
}

void jobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    answerQuery<VnJob>(sim, request, reply, sim.state().jobs(), jobFields(), "id");
}

void hostInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    answerQuery<VnHost>(sim, request, reply, sim.state().hosts(), hostFields(), "name");
}

// Dispatch order: by priority (lower first), then by age.
void jobOrder(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnQuery* q = queryOrError(sim, request, reply);
    if (q == nullptr) {
        return;
    }
    VnJobList all;
    answer<VnJob>(*q, sim.state().jobs(), all, jobFields(), "id");
    std::vector<VnJob*> rows;
    while (all.length() > 0) {
        rows.push_back(all.shift());
    }
    std::stable_sort(rows.begin(), rows.end(), [&sim](const VnJob* a, const VnJob* b) {
        const VnJob* x = sim.state().findJob(a->id());
        const VnJob* y = sim.state().findJob(b->id());
        const int px = x ? x->priority() : 0;
        const int py = y ? y->priority() : 0;
        return px != py ? px < py : a->id() < b->id();
    });
    VnJobList* out = new VnJobList();
    for (VnJob* j : rows) {
        out->push(j);
    }
    reply.content(out);
}

// Worker dispatch order: the workers in the farm's list order. The simulated
// scheduler picks the worker with the most free processors at each start;
// this reply does not rank them by that.
void hostOrder(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    answerQuery<VnHost>(sim, request, reply, sim.state().hosts(), hostFields(), "name");
}

void dutyInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnDutyList* out = new VnDutyList();
    VnJobList& jobs = sim.state().jobs();
    for (int i = 0; i < jobs.length(); ++i) {
        VnJob* j = jobs.get(i);
        if (j == nullptr) {
            continue;
        }
        for (int s = 0; s < j->subjobs().length(); ++s) {
            VnSubjob* sub = j->subjobs().get(s);
            if (sub == nullptr || !sub->status().active()) {
                continue;
            }
            VnDuty* d = new VnDuty();
            VnJob base;
            base.base(*j);
            d->job(base);
            d->subjob(*sub);
            if (VnHost* h = sim.state().findHost(sub->host())) {
                VnHost hostCopy;
                hostCopy.copy(*h);
                d->host(hostCopy);
            }
            out->push(d);
        }
    }
    reply.content(out);
}

void supervisorInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnSupeList* out = new VnSupeList();
    VnSupe* s = new VnSupe();
    s->name(VnString("farmsim"));
    s->domain(sim.options().domain);
    s->region(sim.options().region);
    s->address(VnAddress(sim.options().bindAddress));
    s->id(1);
    s->total(1);
    s->lastsync(sim.state().now());
    out->push(s);
    reply.content(out);
}

void workerInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer& peer) {
    VnHost* h = sim.workerOf(peer);
    if (h == nullptr) {
        reply.tag(VnMessage::kErrorReply);
        return;
    }
    VnHost* copy = new VnHost();
    copy->copy(*h);
    reply.content(copy);
}

void workerAssignments(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer& peer) {
    VnAssignmentList* out = new VnAssignmentList();
    VnHost* h = sim.workerOf(peer);
    VnJobList& jobs = sim.state().jobs();
    for (int i = 0; h != nullptr && i < jobs.length(); ++i) {
        VnJob* j = jobs.get(i);
        if (j == nullptr) {
            continue;
        }
        for (int s = 0; s < j->subjobs().length(); ++s) {
            VnSubjob* sub = j->subjobs().get(s);
            if (sub == nullptr || !sub->status().active() || !(sub->host() == h->name())) {
                continue;
            }
            VnAssignment* a = new VnAssignment();
            VnJob base;
            base.base(*j);
            a->job(base);
            a->subjob(*sub);
            a->host(h->name());
            out->push(a);
        }
    }
    reply.content(out);
}

}  // namespace

FARMSIM_HANDLER(kVnJobInfo, jobInfo)
FARMSIM_HANDLER(kVnHostInfo, hostInfo)
FARMSIM_HANDLER(kVnJobOrder, jobOrder)
FARMSIM_HANDLER(kVnHostOrder, hostOrder)
FARMSIM_HANDLER(kVnDutyInfo, dutyInfo)
FARMSIM_HANDLER(kVnSupervisorInfo, supervisorInfo)
FARMSIM_WORKER_HANDLER(kVnHostInfo, workerInfo)
FARMSIM_WORKER_HANDLER(kVnAssignmentInfo, workerAssignments)
