#pragma once

#include <string>
#include <unordered_map>

#include "model/VnDuty.h"

// Lets the duties of one reply share the worker record of their worker: a
// farm sends the whole worker record, with the worker's list of instances,
// once for every instance running on it. share() gives a duty the record an
// earlier duty of the same worker holds when the two are equal field for
// field (the wire fields byte for byte, and the members kept by this
// process), and otherwise keeps the duty's record as its worker's from then
// on. Duties of different workers, or with differing records of one worker,
// never share.
class VnDutyWorkers {
public:
    VnDutyWorkers() = default;
    VnDutyWorkers(const VnDutyWorkers&) = delete;
    VnDutyWorkers& operator=(const VnDutyWorkers&) = delete;

    void share(VnDuty& duty);
    // Forgets the records kept so far (a new reply begins).
    void clear() { kept_.clear(); }

private:
    // The record a worker's duties share, and what it is compared by.
    struct Kept {
        VnDuty holder;
        std::string form;
    };
    // The wire form of the record followed by the members that stay local.
    static std::string formOf(VnHost& host);

    std::unordered_map<std::string, Kept> kept_;
};
