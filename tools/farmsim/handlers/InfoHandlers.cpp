// Farm information beside the ping: named events, the information texts and
// the queue summaries as tables.
#include <map>
#include <string>

#include "api/VnDataTable.h"
#include "core/VnClient.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/handlers/NewestRecords.h"
#include "model/VnJob.h"
#include "model/VnPost.h"
#include "model/VnStatus.h"

namespace {

// Null stands for both a missing list and content of another type. Callers choose what that means:
// trigger answers with an error, farmInfo reports everything and queueSummary groups by user.
const VnStringList* stringList(const VnMessage& request) {
    return request.contenttype() == VnStringList::kType
               ? dynamic_cast<const VnStringList*>(request.content())
               : nullptr;
}

// Compares whole comma-separated items, with spaces and tabs around them trimmed. For "a, bc" the
// items are "a" and "bc", so "bc" matches and "b" does not. After the last item start becomes size
// + 1, which ends the loop.
bool listed(const std::string& triggers, const std::string& event) {
    std::size_t start = 0;
    while (start <= triggers.size()) {
        std::size_t end = triggers.find(',', start);
        if (end == std::string::npos) {
            end = triggers.size();
        }
        std::string item = triggers.substr(start, end - start);
        const std::size_t a = item.find_first_not_of(" \t");
        const std::size_t b = item.find_last_not_of(" \t");
        // A blank item, as in "a,,b", has no first character to find; testing that first keeps
        // substr from throwing on npos.
        if (a != std::string::npos && item.substr(a, b - a + 1) == event) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Tells every listener waiting for the event, over UDP to the port it
// registered, and forgets it.
void notify(FarmBook& book, const std::string& event) {
    // The loop header has no increment because erase already returns the next listener; only the
    // branch that skips a listener advances by itself.
    for (auto it = book.listeners.begin(); it != book.listeners.end();) {
        if (!listed(it->triggers, event)) {
            ++it;
            continue;
        }
        VnPost* post = new VnPost();
        post->pid(it->job);
        post->port(it->port);
        // Carries the one event that fired, not the listener's whole trigger list, so the receiver
        // can tell which one ended its wait.
        post->triggers(VnString(event.c_str()));
        VnMessage message(kVnPostEvent);
        message.content(post);
        VnClient client;
        client.telegram(it->address.stringvalue(), it->port, message);
        // Erasing comes last since the address, port and job are read through the iterator. A
        // listener for "a,b" is gone after "a" and hears nothing of a later "b".
        it = book.listeners.erase(it);
    }
}

void trigger(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnStringList* events = stringList(request);
    if (events == nullptr || events->length() == 0) {
        sim.errorReply(reply, "no event named");
        return;
    }
    FarmBook& book = sim.ext<FarmBook>();
    for (int i = 0; i < events->length(); ++i) {
        const VnString* e = events->get(i);
        // Null and empty names are passed over without an error, and the remaining names still
        // fire in the order sent.
        if (e != nullptr && e->length() > 0) {
            _farmsim_note(book.events, e->value());
            notify(book, e->value());
        }
    }
}

VnString statusName(const VnJob& job) {
    return job.status().value();
}

// Only the first string of the request selects a topic. A missing or empty topic means the same as
// "all", while an unknown one leaves the list empty instead of giving an error.
void farmInfo(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnStringList* topic = stringList(request);
    const VnString what = topic != nullptr && topic->length() > 0 && topic->get(0) != nullptr
                              ? *topic->get(0)
                              : VnString();
    VnStringList* out = new VnStringList();
    reply.content(out);
    const FarmState& state = sim.state();
    const bool all = what.length() == 0 || what == VnString("all");
    if (all || what == VnString("supervisor")) {
        out->push(new VnString("version=7.5-0"));
        out->push(new VnString(VnString("domain=") + sim.options().domain));
        out->push(new VnString(VnString("time=") + state.now().ascii()));
    }
    if (all || what == VnString("jobs")) {
        // The map sorts the status lines by name and holds only statuses that occur. Two jobs in
        // "running" and one in "done" give jobs=3, jobs.done=1, jobs.running=2.
        std::map<std::string, int> byStatus;
        for (int i = 0; i < state.jobs().length(); ++i) {
            const VnJob* job = state.jobs().get(i);
            if (job != nullptr) {
                ++byStatus[statusName(*job).value()];
            }
        }
        // The total is the list's length, so a null entry would count here but in no status line.
        out->push(new VnString(VnString("jobs=") + VnString(state.jobs().length())));
        for (const auto& s : byStatus) {
            out->push(new VnString(VnString("jobs.") + s.first.c_str() + "=" + VnString(s.second)));
        }
    }
    if (all || what == VnString("workers")) {
        out->push(new VnString(VnString("workers=") + VnString(state.hosts().length())));
    }
    if (all || what == VnString("users")) {
        for (const VnString& u : state.users()) {
            out->push(new VnString(VnString("user=") + u));
        }
    }
}

// The text of a job field that a summary groups by; empty for unknown fields.
VnString jobField(const VnJob& job, const VnString& field) {
    if (field == VnString("user")) {
        return job.user();
    }
    if (field == VnString("cluster")) {
        return job.cluster();
    }
    if (field == VnString("priority")) {
        return VnString(job.priority());
    }
    if (field == VnString("status")) {
        return statusName(job);
    }
    // Empty text makes summarise pass over the job, so an unknown field yields a table with a
    // title and no rows.
    return VnString();
}

// One table per grouping field: rows are the field's values, columns the job
// statuses, cells the job counts.
VnDataTable* summarise(const FarmState& state, const VnString& field) {
    VnDataTable* table = new VnDataTable();
    table->title(VnString("jobs by ") + field);
    for (int i = 0; i < state.jobs().length(); ++i) {
        const VnJob* job = state.jobs().get(i);
        if (job == nullptr) {
            continue;
        }
        const VnString row = jobField(*job, field);
        // Jobs with an empty value are left out, so the cells can add up to less than the number
        // of jobs.
        if (row.length() > 0) {
            table->add(row, statusName(*job), 1);
        }
    }
    return table;
}

void queueSummary(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnStringList* fields = stringList(request);
    VnDataTableList* out = new VnDataTableList();
    // Attached before the branch below, so the default table and the requested ones both go out in
    // this list.
    reply.content(out);
    if (fields == nullptr || fields->length() == 0) {
        out->push(summarise(sim.state(), VnString("user")));
        return;
    }
    // Tables follow the order of the requested fields, and a field named twice gets two tables.
    for (int i = 0; i < fields->length(); ++i) {
        if (fields->get(i) != nullptr) {
            out->push(summarise(sim.state(), *fields->get(i)));
        }
    }
}

// Takes no fields from the request: the answer is one table, the same that queueSummary builds for
// "cluster".
void queueTally(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnDataTableList* out = new VnDataTableList();
    reply.content(out);
    out->push(summarise(sim.state(), VnString("cluster")));
}

}  // namespace

// The handlers have internal linkage, so these registrations are what makes them reachable; a new
// handler needs its own line here.
FARMSIM_HANDLER(kVnTrigger, trigger)
FARMSIM_HANDLER(kVnFarmInfo, farmInfo)
FARMSIM_HANDLER(kVnQueueSummary, queueSummary)
FARMSIM_HANDLER(kVnQueueTally, queueTally)
