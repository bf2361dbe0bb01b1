// Users and their rights, the administrator question and the central
// preference rows.
#include <string>

#include "api/VnAccess.h"
#include "api/VnPreference.h"
#include "core/VnDbField.h"
#include "core/VnDbRow.h"
#include "core/VnDbRows.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnValue.h"

namespace {

// Column data types of the preference table as the database reports them.
enum { kText = 25, kSmallInt = 21 };

// Builds the list from two parts of the FarmBook: the user entries give name, groups and access,
// the groupAccess entries give each user's rights per group. No request content is read, so a
// caller gets the full list whatever it sends.
void users(FarmSim& sim, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    VnAccessList* out = new VnAccessList();
    // The list goes into the reply while still empty and is filled through the same pointer
    // afterwards, so out must stay the reply's own object until the loop ends.
    reply.content(out);
    for (const auto& entry : book.users) {
        VnAccess* a = new VnAccess();
        a->name(VnString(entry.first.c_str()));
        a->groups(VnString(entry.second.groups.c_str()));
        const bool admin = book.isAdmin(VnString(entry.first.c_str()));
        // The administrator bit is added only to the outgoing record; the stored access stays as
        // it is. This keeps the list in step with what isAdmin answers for the same name.
        a->access(admin ? (entry.second.access | FarmBook::kAdminBit) : entry.second.access);
        a->valid(1);
        a->lastupdate(sim.state().now());
        for (const auto& g : book.groupAccess) {
            // The key pair holds the group first and the user second, so finding one user's groups
            // takes a pass over all entries.
            if (g.first.second == entry.first) {
                VnGroupAccess* ga = new VnGroupAccess();
                ga->name(VnString(g.first.first.c_str()));
                ga->user(VnString(entry.first.c_str()));
                ga->access(g.second);
                a->groupaccess().push(ga);
            }
        }
        out->push(a);
    }
}

// Answers for the first name in the list only; further names are ignored. The answer is the text
// "1" or "0", and an unknown name is not reported as an error here.
void isAdmin(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnStringList* names = request.contenttype() == VnStringList::kType
                                    ? dynamic_cast<const VnStringList*>(request.content())
                                    : nullptr;
    if (names == nullptr || names->length() == 0 || names->get(0) == nullptr) {
        sim.errorReply(reply, "no user named");
        return;
    }
    const bool admin = sim.ext<FarmBook>().isAdmin(*names->get(0));
    reply.content(new VnValue(VnString(admin ? "1" : "0")));
}

// Returns a pointer into the request's content, or null when the content is of another type, so
// callers test it before use.
const VnPreference* preferenceOf(const VnMessage& request) {
    return request.contenttype() == VnPreference::kType
               ? dynamic_cast<const VnPreference*>(request.content())
               : nullptr;
}

// An empty text of the pattern matches anything.
bool fits(const VnString& pattern, const VnString& value) {
    return pattern.length() == 0 || pattern == value;
}

// All six texts must fit. A pattern with only the user "ann" yields every row of ann, and an
// entirely empty one yields every row. Because empty means anything, a pattern cannot ask for just
// the rows without a user.
bool matches(const VnPreference& pattern, const VnPreference& row) {
    return fits(pattern.preftype(), row.preftype()) &&
           fits(pattern.entity_path(), row.entity_path()) &&
           fits(pattern.entity_value(), row.entity_value()) && fits(pattern.tier(), row.tier()) &&
           fits(pattern.preset(), row.preset()) && fits(pattern.user(), row.user());
}

// A row is one preference per type, entity, level, preset and user.
bool sameRow(const VnPreference& a, const VnPreference& b) {
    // The mandate is not compared, so a write that changes only the mandate updates the existing
    // row instead of adding a second one.
    return a.preftype() == b.preftype() && a.entity_path() == b.entity_path() &&
           a.tier() == b.tier() && a.preset() == b.preset() && a.user() == b.user();
}

VnDbRow* rowOf(const VnPreference& p) {
    VnDbRow* row = new VnDbRow();
    row->push(new VnDbField("type", kText, p.preftype()));
    row->push(new VnDbField("entity_path", kText, p.entity_path()));
    row->push(new VnDbField("entity_value", kText, p.entity_value()));
    row->push(new VnDbField("tier", kText, p.tier()));
    row->push(new VnDbField("preset", kText, p.preset()));
    row->push(new VnDbField("user", kText, p.user()));
    row->push(new VnDbField("mandate", kSmallInt, VnString(static_cast<int>(p.mandate()))));
    return row;
}

void getPreferences(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnPreference* pattern = preferenceOf(request);
    if (pattern == nullptr) {
        sim.errorReply(reply, "preference pattern missing");
        return;
    }
    VnDbRows* rows = new VnDbRows();
    // When nothing matches, the reply carries an empty row set and no error.
    reply.content(rows);
    for (const VnPreference& p : sim.ext<FarmBook>().preferences) {
        if (matches(*pattern, p)) {
            rows->push(rowOf(p));
        }
    }
}

// Only the row's own user writes a personal row; rows of no user (studio
// and project levels) and mandated rows belong to administrators.
const char* writeRefusal(const FarmBook& book, const VnMessage& request, const VnPreference& p) {
    // Returns null when the write is allowed, otherwise the text for the error reply. Only the
    // record as sent is judged here, not the row already stored.
    if (book.isAdmin(request.user())) {
        return nullptr;
    }
    // Must come before the owner comparison: a sender with an empty name would otherwise pass as
    // the owner of a row without a user.
    if (p.user().length() == 0) {
        return "only an administrator sets preferences of all users";
    }
    if (!(p.user() == request.user())) {
        return "preference belongs to another user";
    }
    if (p.mandate() != 0) {
        return "only an administrator mandates a preference";
    }
    return nullptr;
}

void setPreference(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnPreference* p = preferenceOf(request);
    if (p == nullptr || p->preftype().length() == 0) {
        sim.errorReply(reply, "preference type missing");
        return;
    }
    FarmBook& book = sim.ext<FarmBook>();
    if (const char* why = writeRefusal(book, request, *p)) {
        sim.errorReply(reply, why);
        return;
    }
    for (VnPreference& row : book.preferences) {
        if (sameRow(row, *p)) {
            // writeRefusal saw only the sent record. If ann's stored row has mandate 1 and she
            // sends the same row with mandate 0, that check passes and the change is stopped here.
            if (row.mandate() != 0 && !book.isAdmin(request.user())) {
                sim.errorReply(reply, "preference is mandated");
                return;
            }
            row.copy(*p);
            return;
        }
    }
    // Reached only when no stored row has the same key, which keeps keys unique. Success leaves
    // the reply as it was handed in.
    book.preferences.push_back(*p);
}

void deletePreference(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    const VnPreference* p = preferenceOf(request);
    if (p == nullptr) {
        sim.errorReply(reply, "preference missing");
        return;
    }
    FarmBook& book = sim.ext<FarmBook>();
    if (const char* why = writeRefusal(book, request, *p)) {
        sim.errorReply(reply, why);
        return;
    }
    // Empty texts are no wildcards here, unlike in getPreferences. The erase invalidates the
    // iterator, so the function returns at once and removes at most one row.
    for (auto it = book.preferences.begin(); it != book.preferences.end(); ++it) {
        if (sameRow(*it, *p)) {
            book.preferences.erase(it);
            return;
        }
    }
    sim.errorReply(reply, "no such preference");
}

}  // namespace

FARMSIM_HANDLER(kVnUsers, users)
FARMSIM_HANDLER(kVnIsAdmin, isAdmin)
FARMSIM_HANDLER(kVnGetPreferences, getPreferences)
FARMSIM_HANDLER(kVnSetPreference, setPreference)
FARMSIM_HANDLER(kVnDeletePreference, deletePreference)
