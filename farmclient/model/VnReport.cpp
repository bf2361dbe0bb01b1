/*
 * Defines how a report is copied and which parts travel: one field table lists its four parts and
 * copying goes through it, so a new member needs an entry there.
 */
#include "model/VnReport.h"

namespace {
// Encode order: instance first, then statistics and the two log chunks.
enum : short { kStatsField = 1, kSubjobField = 2, kOutField = 3, kErrField = 4 };
}  // namespace

VnReport::VnReport(const VnReport& other) : VnPack(other) {
    copy(other);
}

VnReport& VnReport::operator=(const VnReport& other) {
    copy(other);
    return *this;
}

void VnReport::copy(const VnReport& other) {
    copyFields(other);
}

const VnFieldTable& VnReport::fields() {
    // Built on the first call and never deleted, so it stays usable while other static objects are
    // destroyed.
    static const VnFieldTable& table =
        *new VnFieldTable(kType, {
                                     VN_FIELD(VnReport, kSubjobField, subjob_, "subjob"),
                                     VN_FIELD(VnReport, kStatsField, jobstats_, "job_stats"),
                                     VN_FIELD(VnReport, kOutField, outlog_, "out_log"),
                                     VN_FIELD(VnReport, kErrField, errlog_, "err_log"),
                                 });
    return table;
}
