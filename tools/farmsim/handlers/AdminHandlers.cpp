// Administration: rights of users and groups, supervisor modes, the
// administrative command words and general administrative orders. Only farm
// administrators may do any of it; everyone else is refused (tag 3).
#include <string>

#include "api/VnAdminOrder.h"
#include "api/VnAdminResult.h"
#include "core/VnHostname.h"
#include "core/VnMessage.h"
#include "core/VnStringList.h"
#include "core/VnTags.h"
#include "farmsim/FarmSim.h"
#include "farmsim/handlers/FarmBook.h"
#include "farmsim/handlers/NewestRecords.h"
#include "model/VnHost.h"

namespace {

// Both the declared content type and the real class must fit. A request with the right type but no
// content also ends as null, since dynamic_cast passes a null pointer through, so callers need
// only one test.
const VnAdminOrder* orderOf(const VnMessage& request) {
    return request.contenttype() == VnAdminOrder::kType
               ? dynamic_cast<const VnAdminOrder*>(request.content())
               : nullptr;
}

// Same double check as orderOf, for the requests that carry plain words. The list may still hold
// null entries, so callers test each element before they use it.
const VnStringList* stringList(const VnMessage& request) {
    return request.contenttype() == VnStringList::kType
               ? dynamic_cast<const VnStringList*>(request.content())
               : nullptr;
}

// "set" adds the bits, "unset" takes them away, "replace" sets them.
bool apply(const VnString& method, int value, int& bits) {
    // With bits 5 and value 6, "set" gives 7, "unset" gives 1 and "replace" gives 6. Any other
    // word returns false and leaves bits as they were.
    if (method == VnString("set")) {
        bits |= value;
    } else if (method == VnString("unset")) {
        bits &= ~value;
    } else if (method == VnString("replace")) {
        bits = value;
    } else {
        return false;
    }
    return true;
}

void permission(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    // The rights are tested before the content is looked at, so a sender without them is refused
    // even when the order is malformed. True means that the handler must stop here.
    if (book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    const VnAdminOrder* order = orderOf(request);
    // A group order needs the group's name as well, because the name is half of the key under
    // which the bits are stored below.
    if (order == nullptr || order->userlist().length() == 0 ||
        (order->action() != kVnAdminManageUser && order->action() != kVnAdminManageGroup) ||
        (order->action() == kVnAdminManageGroup && order->group().length() == 0)) {
        sim.errorReply(reply, "malformed permission order");
        return;
    }
    // A trial run on a throwaway value finds an unknown method before the loop starts. Without it
    // the loop would ignore apply's false result and the order would be logged as done.
    int probe = 0;
    if (!apply(order->method(), 0, probe)) {
        sim.errorReply(reply, "unknown permission method");
        return;
    }
    for (int i = 0; i < order->userlist().length(); ++i) {
        const VnString* user = order->userlist().get(i);
        if (user == nullptr || user->length() == 0) {
            continue;
        }
        if (order->action() == kVnAdminManageUser) {
            // Indexing by name makes the record when the user has none yet, so rights can be given
            // to somebody the farm has not met.
            apply(order->method(), order->value(), book.users[user->value()].access);
        } else {
            // Group rights are kept for each pair of group and user, apart from the user's own
            // access bits, so the same user can hold different bits in different groups.
            int& bits = book.groupAccess[std::make_pair(std::string(order->group().value()),
                                                        std::string(user->value()))];
            apply(order->method(), order->value(), bits);
        }
    }
    _farmsim_note(book.adminLog,
                  order->action() == kVnAdminManageUser ? "manage_user" : "manage_group");
}

void mode(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    if (book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    const VnStringList* args = stringList(request);
    // Exactly two words are expected, a verb and a number. The number is tested with isinteger
    // here, so integervalue below works on text that is known to be one.
    if (args == nullptr || args->length() != 2 || args->get(0) == nullptr ||
        args->get(1) == nullptr || !args->get(1)->isinteger()) {
        sim.errorReply(reply, "malformed mode request");
        return;
    }
    const VnString& verb = *args->get(0);
    const int bits = args->get(1)->integervalue();
    if (verb == VnString("set")) {
        // Only the named bits change: with mode 1, "set 4" gives 5, and "unset 4" then gives 1
        // again. Both go through setMode instead of writing the field.
        book.setMode(book.mode | bits);
    } else if (verb == VnString("unset")) {
        book.setMode(book.mode & ~bits);
    } else {
        sim.errorReply(reply, "unknown mode verb");
        return;
    }
    _farmsim_note(book.adminLog, std::string(verb.value()) + " " + args->get(1)->value());
}

// The whole word must match, in the same case, so "Refresh_workers" is unknown.
bool knownWord(const std::string& word) {
    static const char* const kWords[] = {"refresh_workers", "config_workers", "resync_supervisor",
                                         "reset_supervisor", "backup_supervisor"};
    for (const char* w : kWords) {
        if (word == w) {
            return true;
        }
    }
    return false;
}

void commandWord(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    if (book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    const VnStringList* args = stringList(request);
    if (args == nullptr || args->length() != 1 || args->get(0) == nullptr) {
        sim.errorReply(reply, "malformed admin command");
        return;
    }
    const std::string word = args->get(0)->value();
    if (!knownWord(word)) {
        sim.errorReply(reply, "unknown admin command");
        return;
    }
    // The log line is all that an accepted word leaves behind here; no worker or supervisor state
    // is changed by this handler.
    _farmsim_note(book.adminLog, word);
}

// A general order: the refresh, update and reverify actions name the workers
// they reached in the result; resync, backup and reset reach the supervisor.
void order(FarmSim& sim, VnMessage& request, VnMessage& reply, const FarmSimPeer&) {
    FarmBook& book = sim.ext<FarmBook>();
    if (book.refuseUnlessAdmin(request, reply)) {
        return;
    }
    const VnAdminOrder* o = orderOf(request);
    if (o == nullptr) {
        sim.errorReply(reply, "admin order missing");
        return;
    }
    VnAdminResult* result = new VnAdminResult();
    // The result is attached before the action is known, so the branch for unknown actions has to
    // undo this.
    reply.content(result);
    switch (o->action()) {
        case 9:   // refresh workers
        case 10:  // update workers
        case 12:  // reverify workers
            for (int i = 0; i < sim.state().hosts().length(); ++i) {
                const VnHost* h = sim.state().hosts().get(i);
                if (h == nullptr) {
                    continue;
                }
                // An empty worker list means every worker. On a farm of a, b and c, an order
                // naming only b returns b, and an order naming none returns all three.
                if (o->workers().length() > 0 && o->workers().find(h->name()) < 0) {
                    continue;
                }
                result->hostnames().push(new VnHostname(h->name()));
            }
            break;
        case 5:  // resync
        case 6:  // backup
        case 8:  // reset
            break;
        default:
            // Detached first, so that the reply is not left pointing at the deleted result when
            // the error is written into it.
            reply.content(nullptr);
            delete result;
            sim.errorReply(reply, "unknown admin action");
            return;
    }
    for (int i = 0; i < o->userlist().length(); ++i) {
        if (o->userlist().get(i) != nullptr) {
            // The result gets its own copies, since the strings in the order belong to the
            // request.
            result->userlist().push(new VnString(*o->userlist().get(i)));
        }
    }
    _farmsim_note(book.adminLog, "order " + std::to_string(o->action()));
}

}  // namespace

FARMSIM_HANDLER(kVnPermission, permission)
FARMSIM_HANDLER(kVnMode, mode)
FARMSIM_HANDLER(kVnCommandWord, commandWord)
FARMSIM_HANDLER(kVnOrder, order)
