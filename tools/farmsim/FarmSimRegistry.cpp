/*
 * Keeps a mutex-guarded list that ties a request tag and a mask of sides to a handler. add()
 * refuses overlaps and find() searches from the front, so at most one entry can match a tag on a
 * single side.
 */
#include "farmsim/FarmSimRegistry.h"

#include <mutex>

namespace {

struct Table {
    std::mutex mutex;
    std::vector<FarmSimRegistry::Entry> entries;
    std::vector<std::string> duplicates;
};

// Built on first use, so that registrations from other files' static
// initialisers never meet an unconstructed table.
Table& table() {
    static Table t;
    return t;
}

}  // namespace

bool FarmSimRegistry::add(int tag, FarmSimHandlerFn fn, int sides, const char* name) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!fn || sides == 0) {
        return false;
    }
    for (const Entry& e : t.entries) {
        // One shared bit refuses the whole registration: with sides 3 taken, an add for sides 6
        // overlaps in 2, is listed as tag/2 and does not get side 4 either.
        if (e.tag == tag && (e.sides & sides) != 0) {
            t.duplicates.push_back(std::to_string(tag) + "/" + std::to_string(e.sides & sides) +
                                   " " + (name ? name : "?") + " (taken by " +
                                   (e.name ? e.name : "?") + ")");
            return false;
        }
    }
    t.entries.push_back(Entry{tag, sides, fn, name});
    return true;
}

FarmSimHandlerFn FarmSimRegistry::find(int tag, int side) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (const Entry& e : t.entries) {
        if (e.tag == tag && (e.sides & side) != 0) {
            return e.fn;
        }
    }
    return nullptr;
}

std::vector<FarmSimRegistry::Entry> FarmSimRegistry::entries() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.entries;
}

std::vector<std::string> FarmSimRegistry::duplicates() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.duplicates;
}
