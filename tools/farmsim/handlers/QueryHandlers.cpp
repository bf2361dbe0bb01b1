// The supervisor's record queries: jobs and workers selected by filters,
// cut to the asked fields, ordered and limited; the dispatch orders; the
// running instances; the farm's supervisors; and the worker side's own
// record and assignments.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api/VnQuery.h"
#include "core/VnError.h"
#include "core/VnFieldTable.h"
#include "core/VnMessage.h"
#include "core/VnTags.h"
#include "core/VnTime.h"
#include "farmsim/FarmSim.h"
#include "farmsim/FarmSimRecordCut.h"
#include "model/VnAssignmentList.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"
#include "model/VnSupeList.h"

namespace {

// ---- the fields a query names: the record's own field table, by its XML
// names and by the names the supervisor's database gives some columns ----

struct QueryFields {
    const VnFieldTable& table;
    // Query name, XML name.
    std::vector<std::pair<const char*, const char*>> aliases;
    // Fields a query cannot ask for by name.
    std::vector<const char*> hidden;
    // Always in a cut record, so that a client can tell them apart.
    const char* key;

    const VnFieldDesc* find(const VnString& name) const {
        const char* n = name.value();
        if (n == nullptr) {
            return nullptr;
        }
        for (const auto& a : aliases) {
            if (std::strcmp(n, a.first) == 0) {
                n = a.second;
                break;
            }
        }
        for (const char* h : hidden) {
            if (std::strcmp(n, h) == 0) {
                return nullptr;
            }
        }
        return table.byName(n);
    }
};

const QueryFields& jobFields() {
    static const QueryFields fields{VnJob::fields(),
                                    {{"username", "user"},
                                     {"omithosts", "omit_hosts"},
                                     {"omitgroups", "omit_groups"},
                                     {"cpustally", "cpus_tally"},
                                     {"todotally", "todo_tally"},
                                     {"lastupdate", "last_update"},
                                     {"timesubmit", "time_submit"},
                                     {"timestart", "time_start"},
                                     {"timecomplete", "time_complete"},
                                     // the GUI's job refresh asks for "work"
                                     {"work", "agenda"}},
                                    // a job's password never leaves the farm by name
                                    {"password"},
                                    "id"};
    return fields;
}

const QueryFields& hostFields() {
    static const QueryFields fields{VnHost::fields(), {{"lastupdate", "last_update"}}, {}, "name"};
    return fields;
}

// How a field compares in a filter or an ordering: numbers as decimal text,
// times as their farm seconds, states by name; lists and other nested
// records have no text.
std::string textOf(const VnFieldDesc& f, const VnPack& r) {
    switch (f.kind) {
        case VnFieldKind::kInt:
            return std::to_string(*f.get<int>(r));
        case VnFieldKind::kChar:
            return std::to_string(static_cast<int>(*f.get<char>(r)));
        case VnFieldKind::kUChar:
            return std::to_string(static_cast<int>(*f.get<unsigned char>(r)));
        case VnFieldKind::kLongLong:
            return std::to_string(*f.get<long long>(r));
        case VnFieldKind::kFloat:
            return std::to_string(*f.get<float>(r));
        case VnFieldKind::kString:
            return static_cast<const VnString*>(f.read(r))->str();
        case VnFieldKind::kObject:
            if (const VnTime* t = f.get<VnTime>(r)) {
                return std::to_string(t->value());
            }
            if (const VnStatus* st = f.get<VnStatus>(r)) {
                return st->value().str();
            }
            return std::string();
    }
    return std::string();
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

// One filter of a query with its field and values looked up once.
struct Condition {
    const VnFieldDesc* field = nullptr;  // null: a field the farm does not know
    bool neg = false;
    bool always = false;  // no values given: the filter holds
    // Sign, value: the values of other signs than equality.
    std::vector<std::pair<std::string, std::string>> values;
    // The values asked to be equal, as texts and (those that are numbers)
    // as numbers: a poll names thousands of changed jobs by id in one
    // filter, and comparing each of 100,000 records with each of them held
    // the farm's every answer for a minute.
    std::unordered_set<std::string> equalTexts;
    std::unordered_set<long long> equalNumbers;
};

bool isEquality(const std::string& sign) {
    static const char* const others[] = {"*", "~", "%", ">", "<", ">=", "<=", "!=", "<>"};
    return std::none_of(std::begin(others), std::end(others),
                        [&sign](const char* other) { return sign == other; });
}

// Whether `have` equals one of the condition's equal values as compare()
// has it: as numbers when both are, else as texts (a number and a text
// that is no number are never the same text).
bool equalsOne(const Condition& c, const std::string& have) {
    if (c.equalTexts.count(have) != 0) {
        return true;
    }
    return !c.equalNumbers.empty() && isNumber(have) &&
           c.equalNumbers.count(std::atoll(have.c_str())) != 0;
}

std::vector<Condition> conditionsOf(const VnFilterList& filters, const QueryFields& fields) {
    std::vector<Condition> out;
    for (int i = 0; i < filters.length(); ++i) {
        const VnFilter* f = filters.get(i);
        if (f == nullptr) {
            continue;
        }
        Condition c;
        c.field = fields.find(f->name());
        c.neg = f->neg() != 0;
        c.always = f->fields().length() == 0;
        for (int k = 0; k < f->fields().length(); ++k) {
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
            if (isEquality(sign)) {
                if (isNumber(want)) {
                    c.equalNumbers.insert(std::atoll(want.c_str()));
                }
                c.equalTexts.insert(std::move(want));
            } else {
                c.values.emplace_back(std::move(sign), std::move(want));
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

// A record passes when every filter holds; a filter holds when one of its
// values compares true (a value's own sign before the filter's), inverted
// by neg. A filter on an unknown field selects nothing, as the supervisor's
// database would refuse the column.
bool selected(const VnPack& r, const std::vector<Condition>& conditions) {
    for (const Condition& c : conditions) {
        if (c.field == nullptr) {
            return false;
        }
        bool any = c.always;
        if (!any) {
            const std::string have = textOf(*c.field, r);
            any = !c.equalTexts.empty() && equalsOne(c, have);
            for (auto v = c.values.cbegin(); !any && v != c.values.cend(); ++v) {
                any = compare(have, v->first, v->second);
            }
        }
        if (c.neg == any) {
            return false;
        }
    }
    return true;
}

// "field [ASC|DESC]" clauses separated by commas.
template <typename Record>
void order(std::vector<const Record*>& rows, const VnString& clause, const QueryFields& fields) {
    struct Key {
        const VnFieldDesc* field;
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
        const VnFieldDesc* f = fields.find(VnString(words[0].c_str()));
        if (f != nullptr) {
            const bool desc = words.size() > 1 && (words[1] == "DESC" || words[1] == "desc");
            keys.push_back({f, desc});
        }
    }
    if (keys.empty()) {
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [&keys](const Record* a, const Record* b) {
        for (const Key& k : keys) {
            const std::string x = textOf(*k.field, *a);
            const std::string y = textOf(*k.field, *b);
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

// The records of source the query selects, ordered and limited.
template <typename Record, typename List>
std::vector<const Record*> rowsOf(const VnQuery& q, const List& source, const QueryFields& fields) {
    const std::vector<Condition> conditions = conditionsOf(q.filters(), fields);
    std::vector<const Record*> rows;
    // A limit without an ordering is reached in the farm's own order: the
    // records after it are not looked at.
    const size_t enough = q.limit() > 0 && q.order_by().length() == 0
                              ? static_cast<size_t>(q.limit())
                              : static_cast<size_t>(-1);
    for (int i = 0; i < source.length() && rows.size() < enough; ++i) {
        const Record* r = source.get(i);
        if (r != nullptr && selected(*r, conditions)) {
            rows.push_back(r);
        }
    }
    order(rows, q.order_by(), fields);
    if (q.limit() > 0 && rows.size() > static_cast<size_t>(q.limit())) {
        rows.resize(static_cast<size_t>(q.limit()));
    }
    return rows;
}

// The reply for rows: whole records when the query names no fields, else
// records with only the named fields (and the key) set. It borrows the
// farm's records: the farm packs it before it lets go of its state.
template <typename Record, typename List>
List* cutOf(const VnQuery& q, const std::vector<const Record*>& rows, const QueryFields& fields) {
    const VnFieldTable& t = fields.table;
    std::vector<char> wanted(static_cast<size_t>(t.size()), q.fields().length() == 0 ? 1 : 0);
    auto want = [&wanted](const VnFieldDesc* f) {
        if (f != nullptr) {
            wanted[static_cast<size_t>(f->index)] = 1;
        }
    };
    for (int i = 0; i < q.fields().length(); ++i) {
        const VnField* f = q.fields().get(i);
        want(f ? fields.find(f->value()) : nullptr);
    }
    want(t.byName(fields.key));
    auto* out = new FarmSimRecordCut<List, Record>(std::move(wanted));
    for (const Record* r : rows) {
        out->add(r);
    }
    return out;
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
                 const QueryFields& fields) {
    if (const VnQuery* q = queryOrError(sim, request, reply)) {
        reply.content(cutOf<Record, List>(*q, rowsOf<Record>(*q, source, fields), fields));
    }
}

// A reply that carries the jobs' work items (all fields, or "agenda" or
// "work" named) has them made first: the farm makes a generated job's work
// items when they are first asked for.
void makeAgendas(FarmState& state, const VnQuery& q, const std::vector<const VnJob*>& rows) {
    const QueryFields& fields = jobFields();
    const VnFieldDesc* agenda = fields.table.byName("agenda");
    bool wanted = q.fields().length() == 0;
    for (int i = 0; !wanted && i < q.fields().length(); ++i) {
        const VnField* f = q.fields().get(i);
        wanted = f != nullptr && fields.find(f->value()) == agenda;
    }
    if (!wanted || state.foldedAgendas() == 0) {
        return;
    }
    for (const VnJob* r : rows) {
        // The rows are the farm's own jobs, read-only only to the query.
        state.agenda(const_cast<VnJob&>(*r));
    }
}

void jobInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnQuery* q = queryOrError(sim, request, reply);
    if (q == nullptr) {
        return;
    }
    const std::vector<const VnJob*> rows = rowsOf<VnJob>(*q, sim.state().jobs(), jobFields());
    makeAgendas(sim.state(), *q, rows);
    reply.content(cutOf<VnJob, VnJobList>(*q, rows, jobFields()));
}

void hostInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    answerQuery<VnHost>(sim, request, reply, sim.state().hosts(), hostFields());
}

// Dispatch order: by priority (lower first), then by age.
void jobOrder(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnQuery* q = queryOrError(sim, request, reply);
    if (q == nullptr) {
        return;
    }
    std::vector<const VnJob*> rows = rowsOf<VnJob>(*q, sim.state().jobs(), jobFields());
    std::stable_sort(rows.begin(), rows.end(), [](const VnJob* a, const VnJob* b) {
        return a->priority() != b->priority() ? a->priority() < b->priority() : a->id() < b->id();
    });
    makeAgendas(sim.state(), *q, rows);
    reply.content(cutOf<VnJob, VnJobList>(*q, rows, jobFields()));
}

// Worker dispatch order: the workers in the farm's list order. The simulated
// scheduler picks the worker with the most free processors at each start;
// this reply does not rank them by that.
void hostOrder(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    answerQuery<VnHost>(sim, request, reply, sim.state().hosts(), hostFields());
}

// The instances that run on workers: active and not waiting in the queue
// (pending, waiting, blocked), each with its job's base record and its
// worker. The workers are found by name once per request: a big farm's
// queue holds hundreds of thousands of instances, the workers a few
// thousand, and the farm's lock is held throughout.
void dutyInfo(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnDutyList* out = new VnDutyList();
    std::unordered_map<std::string, VnHost*> workers;
    const VnHostList& hosts = sim.state().hosts();
    for (int i = 0; i < hosts.length(); ++i) {
        if (VnHost* h = hosts.get(i)) {
            workers.emplace(h->name().str(), h);
        }
    }
    VnJobList& jobs = sim.state().jobs();
    for (int i = 0; i < jobs.length(); ++i) {
        VnJob* j = jobs.get(i);
        if (j == nullptr) {
            continue;
        }
        for (int s = 0; s < j->subjobs().length(); ++s) {
            VnSubjob* sub = j->subjobs().get(s);
            if (sub == nullptr) {
                continue;
            }
            const VnStatus& status = sub->status();
            if (!status.active() || status.pending() || status.waiting() || status.blocked()) {
                continue;
            }
            VnDuty* d = new VnDuty();
            VnJob base;
            base.base(*j);
            d->job(base);
            d->subjob(*sub);
            const auto worker = workers.find(sub->host().str());
            if (VnHost* h = worker != workers.end() ? worker->second : nullptr) {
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
