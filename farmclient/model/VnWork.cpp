/*
 * Gives a work item its id text and the table of members that travel. copy() hands over to the
 * inherited copyFields(), and both the copy constructor and the assignment in the header go
 * through it.
 */
#include "model/VnWork.h"

#include "core/VnFieldTable.h"

void VnWork::copy(const VnWork& o) {
    copyFields(o);
}

VnString VnWork::workid() const {
    VnString out(pid_);
    // The colon is written even without a name: pid 12 gives "12:", while VnWorkId::value() gives
    // "12" for id 12. With the name "frame0001" both give "12:frame0001".
    out += ':';
    out += name_;
    return out;
}

// Field 19 (retrydelay) was added later and sits right after retry.
const VnFieldTable& VnWork::fields() {
    // An entry ties a wire id and an XML name to a member, so changing either for an existing
    // member breaks the exchange with programs that use the old one. A new member needs a number
    // not yet taken; 1 to 20 are in use. The table is built on the first call and not deleted, so
    // it outlives other statics.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnWork, 1, name_, "name"),
                                     VN_FIELD(VnWork, 2, subid_, "sub_id"),
                                     VN_FIELD(VnWork, 3, host_, "host"),
                                     VN_FIELD(VnWork, 4, status_, "status"),
                                     VN_FIELD(VnWork, 5, address_, "address"),
                                     VN_FIELD(VnWork, 6, pid_, "pid"),
                                     VN_FIELD(VnWork, 7, data_, "data"),
                                     VN_FIELD(VnWork, 8, id_, "id"),
                                     VN_FIELD(VnWork, 9, result_, "result"),
                                     VN_FIELD(VnWork, 10, retry_, "retry"),
                                     VN_FIELD(VnWork, 19, retrydelay_, "retrydelay"),
                                     VN_FIELD(VnWork, 11, count_, "count"),
                                     VN_FIELD(VnWork, 12, dependency_, "dependency"),
                                     VN_FIELD(VnWork, 13, percent_, "percent"),
                                     VN_FIELD(VnWork, 14, lastupdate_, "last_update"),
                                     VN_FIELD(VnWork, 15, seq_, "seq"),
                                     VN_FIELD(VnWork, 16, timestart_, "time_start"),
                                     VN_FIELD(VnWork, 17, timecomplete_, "time_complete"),
                                     VN_FIELD(VnWork, 18, macaddress_, "mac_address"),
                                     VN_FIELD(VnWork, 20, timecumulative_, "time_cumulative"),
                                 });
    return table;
}
