/*
 * Lists the wire fields of a job instance and copies instances by that list; it also works out how
 * many processors an instance books. The allocations are kept as text, and jobSlots() parses them
 * into a temporary hash when asked.
 */
#include "model/VnSubjob.h"

#include "core/VnFieldTable.h"
#include "model/VnReservationHash.h"

// A new member needs a row in fields(), otherwise copies miss it.
void VnSubjob::copy(const VnSubjob& o) {
    copyFields(o);
}

int VnSubjob::jobSlots() const {
    // Parsed afresh on each call, so the result follows the current allocations_ with no cached
    // number to update.
    VnReservationHash booked;
    booked.revert(allocations_);
    const VnReservation* processors = booked.get(VnString("host.processors"));
    // A missing "host.processors" entry means 0 slots, not an error.
    return processors != nullptr ? processors->count() : 0;
}

// Field 6 (last update) follows 11: the order peers expect.
const VnFieldTable& VnSubjob::fields() {
    // Built once on first use and never freed, so references to it stay valid until the program
    // ends.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnSubjob, 1, id_, "id"),
                                     VN_FIELD(VnSubjob, 2, pid_, "pid"),
                                     VN_FIELD(VnSubjob, 3, host_, "host"),
                                     VN_FIELD(VnSubjob, 4, status_, "status"),
                                     VN_FIELD(VnSubjob, 5, address_, "address"),
                                     VN_FIELD(VnSubjob, 7, data_, "data"),
                                     VN_FIELD(VnSubjob, 8, result_, "result"),
                                     VN_FIELD(VnSubjob, 9, macaddress_, "mac_address"),
                                     VN_FIELD(VnSubjob, 10, retry_, "retry"),
                                     VN_FIELD(VnSubjob, 11, count_, "count"),
                                     VN_FIELD(VnSubjob, 6, lastupdate_, "last_update"),
                                     VN_FIELD(VnSubjob, 12, seq_, "seq"),
                                     VN_FIELD(VnSubjob, 13, timestart_, "time_start"),
                                     VN_FIELD(VnSubjob, 14, timecomplete_, "time_complete"),
                                     VN_FIELD(VnSubjob, 15, allocations_, "allocations"),
                                     VN_FIELD(VnSubjob, 16, timecumulative_, "time_cumulative"),
                                 });
    return table;
}
