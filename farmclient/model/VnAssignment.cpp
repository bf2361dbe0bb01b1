/*
 * Defines how an assignment is copied and which of its members have wire fields. Both rest on one
 * table: fields() binds ids and names to members and sorts them into copy groups, and copy()
 * passes over the group that stays with the target. Copy construction and assignment both go
 * through copy(), so a new member travels only once it has a row here.
 */
#include "model/VnAssignment.h"

namespace {
// These ids identify the fields on the wire, so renumbering one would break exchange with a peer
// that uses the old number.
enum : short {
    kJobField = 1,
    kSubjobField = 2,
    kProcidField = 3,
    kThreadidField = 4,
    kStatsField = 5,
    kOutposField = 6,
    kErrposField = 7,
    kWorkField = 8,
    kDevelopField = 9,
    kTimestartField = 10,
    kVariableField = 11,
    kServerAddressField = 12,
    kOutstartposField = 13,
    kErrstartposField = 14,
    kPathmapField = 15,
    kAutomountedField = 16,
    kOrderField = 17,
};

// Copy groups: work items, variables and the start time stay the target's own
// when an assignment is copied.
enum { kTravels = 0, kStays = 1 };
}  // namespace

// Members start from their default initialisers before copy() runs, so what does not travel is at
// its initial value here, whereas assignment leaves the target's existing values.
VnAssignment::VnAssignment(const VnAssignment& other) : VnPack(other) {
    copy(other);
}

VnAssignment& VnAssignment::operator=(const VnAssignment& other) {
    copy(other);
    return *this;
}

void VnAssignment::copy(const VnAssignment& other) {
    copyFields(other, kTravels);
}

const VnFieldTable& VnAssignment::fields() {
    // Built once on first use and deliberately never destroyed, so it remains usable while other
    // static objects are torn down. A row without a group call belongs to the travelling group.
    static const VnFieldTable& table = *new VnFieldTable(
        kType, {
                   VN_FIELD(VnAssignment, kJobField, job_, "job"),
                   VN_FIELD(VnAssignment, kSubjobField, subjob_, "subjob"),
                   VN_FIELD(VnAssignment, kProcidField, procid_, "proc_id"),
                   VN_FIELD(VnAssignment, kThreadidField, threadid_, "thread_id"),
                   VN_FIELD(VnAssignment, kStatsField, jobstats_, "stats"),
                   VN_FIELD(VnAssignment, kOutposField, outpos_, "outpos"),
                   VN_FIELD(VnAssignment, kErrposField, errpos_, "errpos"),
                   VN_FIELD(VnAssignment, kWorkField, work_, "work").group(kStays),
                   VN_FIELD(VnAssignment, kDevelopField, develop_, "develop"),
                   VN_FIELD(VnAssignment, kTimestartField, timestart_, "time_start").group(kStays),
                   VN_FIELD(VnAssignment, kVariableField, variable_, "variable").group(kStays),
                   VN_FIELD(VnAssignment, kServerAddressField, serveraddress_, "server_address"),
                   VN_FIELD(VnAssignment, kOutstartposField, outstartpos_, "outstartpos"),
                   VN_FIELD(VnAssignment, kErrstartposField, errstartpos_, "errstartpos"),
                   VN_FIELD(VnAssignment, kPathmapField, pathmap_, "pathmap"),
                   VN_FIELD(VnAssignment, kAutomountedField, automounted_, "automounted"),
                   VN_FIELD(VnAssignment, kOrderField, order_, "order"),
               });
    return table;
}
