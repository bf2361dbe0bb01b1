/*
 * Gives the worker load record its copy operation and its field table. Copying goes by the table,
 * so a new member needs an entry there to be copied as well as sent.
 */
#include "model/VnHostStats.h"

#include "core/VnFieldTable.h"

VnHostStats::~VnHostStats() = default;

void VnHostStats::copy(const VnHostStats& other) {
    copyFields(other);
}

const VnFieldTable& VnHostStats::fields() {
    // Built on first use and kept until the process ends, since nothing deletes it.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnHostStats, 1, macaddress_, "mac_address"),
                                     VN_FIELD(VnHostStats, 2, user_load_, "user_load"),
                                     VN_FIELD(VnHostStats, 3, system_load_, "system_load"),
                                     VN_FIELD(VnHostStats, 4, user_memory_, "user_memory"),
                                     VN_FIELD(VnHostStats, 5, system_memory_, "system_memory"),
                                     VN_FIELD(VnHostStats, 6, user_swap_, "user_swap"),
                                     VN_FIELD(VnHostStats, 7, system_swap_, "system_swap"),
                                 });
    return table;
}
