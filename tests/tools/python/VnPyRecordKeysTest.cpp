// The keys of the module's record dictionaries against the records' own
// field tables: every key names a field the record's table has (or is one
// of the few members that stay in this process), and every field of the
// table is offered under some key or deliberately left out, so that a field
// added to, renamed in or dropped from a record cannot drift away from what
// Python sees. No interpreter is needed.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VnPyRecords.h"
#include "core/VnFieldTable.h"
#include "model/VnCallback.h"
#include "model/VnHost.h"
#include "model/VnJob.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace {

using vnpy::KeySource;
using vnpy::RecordKind;

struct RecordCase {
    const char* name;
    RecordKind kind;
    const VnFieldTable& table;
    // Keys of members without a wire field.
    std::set<std::string> local;
    // Table fields no key offers.
    std::set<std::string> leftOut;
};

const std::vector<RecordCase>& records() {
    static const std::vector<RecordCase> cases = {
        {"job", RecordKind::kJob, VnJob::fields(), {"subjobswaiting"}, {"variables", "path_map"}},
        {"host",
         RecordKind::kHost,
         VnHost::fields(),
         {"recontact", "requeue", "version", "majorver", "minorver", "pointver", "patchver"},
         {}},
        {"work item", RecordKind::kWork, VnWork::fields(), {}, {}},
        {"subjob", RecordKind::kSubjob, VnSubjob::fields(), {}, {}},
        {"callback", RecordKind::kCallback, VnCallback::fields(), {}, {}},
    };
    return cases;
}

TEST(VnPyRecordKeysTest, EveryKeyNamesAFieldOfTheRecordsTableOrAKnownLocalMember) {
    for (const RecordCase& c : records()) {
        SCOPED_TRACE(c.name);
        std::set<std::string> keys;
        std::set<std::string> local;
        for (const KeySource& k : vnpy::keySources(c.kind)) {
            SCOPED_TRACE(k.key);
            EXPECT_TRUE(keys.insert(k.key).second) << "key given twice";
            EXPECT_TRUE(k.converts) << "no Python form for the field's type";
            if (k.field.empty()) {
                local.insert(k.key);
                continue;
            }
            EXPECT_TRUE(k.found) << "the record has no field '" << k.field << "'";
        }
        EXPECT_EQ(local, c.local);
    }
}

TEST(VnPyRecordKeysTest, EveryFieldOfTheRecordsTableIsOfferedOrLeftOutOnPurpose) {
    for (const RecordCase& c : records()) {
        SCOPED_TRACE(c.name);
        std::set<std::string> offered;
        for (const KeySource& k : vnpy::keySources(c.kind)) {
            offered.insert(k.field);
        }
        for (int i = 0; i < c.table.size(); ++i) {
            const std::string field = c.table.field(i).xml;
            EXPECT_NE(offered.count(field) > 0, c.leftOut.count(field) > 0)
                << "field '" << field << "' is offered and left out, or neither";
        }
    }
}

TEST(VnPyRecordKeysTest, AJobsKeysReadAndWriteAsSubmissionAndJobinfoUseThem) {
    // Read into a job's dictionary but never taken from one: the farm's
    // tallies. Taken but not read (the agenda and instances come on
    // request, the package text as the package dictionary).
    const std::set<std::string> readOnly = {"cpustally", "todotally"};
    const std::set<std::string> writeOnly = {"data", "agenda", "p_agenda", "subjobs"};
    std::set<std::string> gotReadOnly;
    std::set<std::string> gotWriteOnly;
    for (const KeySource& k : vnpy::keySources(RecordKind::kJob)) {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(k.read || k.written);
        if (!k.written) {
            gotReadOnly.insert(k.key);
        }
        if (!k.read) {
            gotWriteOnly.insert(k.key);
        }
    }
    EXPECT_EQ(gotReadOnly, readOnly);
    EXPECT_EQ(gotWriteOnly, writeOnly);
}

}  // namespace
