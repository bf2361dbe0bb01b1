#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordTestUtil.h"
#include "api/VnAccess.h"
#include "api/VnDataTable.h"
#include "api/VnGroupAccess.h"
#include "api/VnOperation.h"
#include "api/VnPassword.h"
#include "api/VnPreference.h"
#include "api/VnSync.h"
#include "core/VnFieldTable.h"
#include "model/VnCallback.h"
#include "model/VnEvent.h"
#include "model/VnHistory.h"
#include "model/VnHost.h"
#include "model/VnHostStats.h"
#include "model/VnJob.h"
#include "model/VnJobStats.h"
#include "model/VnLog.h"
#include "model/VnProperty.h"
#include "model/VnReservation.h"
#include "model/VnResource.h"
#include "model/VnSubjob.h"
#include "model/VnValue.h"
#include "model/VnVariable.h"
#include "model/VnVariableId.h"
#include "model/VnWork.h"

using namespace rectest;

namespace {

std::string s(const VnString& v) {
    return std::string(v.value(), v.length());
}

struct TableCase {
    const char* name;
    const VnFieldTable& (*table)();
    std::unique_ptr<VnPack> (*make)();
};

template <typename R>
TableCase tableCase(const char* name) {
    return {name, &R::fields, [] { return std::unique_ptr<VnPack>(new R()); }};
}

std::vector<TableCase> tables() {
    return {
        tableCase<VnJob>("job"),
        tableCase<VnSubjob>("subjob"),
        tableCase<VnHost>("host"),
        tableCase<VnWork>("work"),
        tableCase<VnCallback>("callback"),
        tableCase<VnEvent>("event"),
        tableCase<VnHistory>("history"),
        tableCase<VnHostStats>("host stats"),
        tableCase<VnJobStats>("job stats"),
        tableCase<VnLog>("log"),
        tableCase<VnProperty>("property"),
        tableCase<VnReservation>("reservation"),
        tableCase<VnResource>("resource"),
        tableCase<VnValue>("value"),
        tableCase<VnVariable>("variable"),
        tableCase<VnVariableId>("variable id"),
        tableCase<VnAccess>("access"),
        tableCase<VnDataTable>("data table"),
        tableCase<VnGroupAccess>("group access"),
        tableCase<VnOperation>("operation"),
        tableCase<VnPassword>("password"),
        tableCase<VnPreference>("preference"),
        tableCase<VnSync>("sync"),
    };
}

// Every table names each id and each XML name once, belongs to its class,
// finds each row by id and by name, and its binary form carries the rows in
// table order.
TEST(VnFieldTable, TablesAreConsistentWithTheirRecords) {
    for (const TableCase& c : tables()) {
        SCOPED_TRACE(c.name);
        const VnFieldTable& t = c.table();
        std::unique_ptr<VnPack> fresh = c.make();
        EXPECT_TRUE(t.unique());
        EXPECT_EQ(t.recordType(), fresh->type());
        EXPECT_EQ(fresh->fieldTable(), &t);
        ASSERT_GT(t.size(), 0);
        std::vector<int> ids;
        for (int i = 0; i < t.size(); ++i) {
            const VnFieldDesc& f = t.field(i);
            EXPECT_EQ(f.index, i);
            const VnFieldDesc* same = t.byId(f.id);
            for (int k = 0; same != nullptr && same != &f && k < t.size(); ++k) {
                same = t.next(*same);
            }
            EXPECT_EQ(same, &f);
            EXPECT_EQ(t.byName(f.xml), &f);
            EXPECT_EQ(s(t.name(i)), f.xml);
            ids.push_back(f.id);
        }
        EXPECT_EQ(fieldIds(packBytes(*fresh)), ids);
        // The reader writes a record's own members at the row's offset: it
        // must be the member the row's accessor gives (for objects their
        // VnPack part); members in lazily made storage have none.
        for (int i = 0; i < t.size(); ++i) {
            const VnFieldDesc& f = t.field(i);
            SCOPED_TRACE(f.xml);
            if (f.absent != nullptr) {
                EXPECT_EQ(f.offset, -1);
                continue;
            }
            ASSERT_GE(f.offset, 0);
            void* member = f.write(*fresh);
            const void* part = f.kind == VnFieldKind::kObject ? f.object(member) : member;
            EXPECT_EQ(reinterpret_cast<char*>(fresh.get()) + f.offset, part);
        }
        EXPECT_EQ(t.byName("no_such_field"), nullptr);
        EXPECT_EQ(t.byId(-1), nullptr);
        EXPECT_EQ(t.byId(30000), nullptr);
    }
    EXPECT_EQ(VnJob::fields().size(), VnJob::kWireFields);
}

TEST(VnFieldTable, ReadsAndWritesMembersByName) {
    const VnFieldTable& t = VnJob::fields();
    VnJob job;
    job.priority(77);
    job.name(VnString("shot"));
    job.timesubmit(VnTime(1234));

    const VnFieldDesc* priority = t.byName("priority");
    ASSERT_NE(priority, nullptr);
    EXPECT_EQ(priority->id, 4);
    EXPECT_EQ(priority->kind, VnFieldKind::kInt);
    ASSERT_NE(priority->get<int>(job), nullptr);
    EXPECT_EQ(*priority->get<int>(job), 77);
    EXPECT_EQ(priority->get<VnString>(job), nullptr);  // not the member's type
    *priority->set<int>(job) = 5;
    EXPECT_EQ(job.priority(), 5);

    const VnFieldDesc* name = t.byName(VnString("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, VnFieldKind::kString);
    EXPECT_EQ(s(*name->get<VnString>(job)), "shot");

    const VnFieldDesc* submitted = t.byName("time_submit");
    ASSERT_NE(submitted, nullptr);
    EXPECT_EQ(submitted->kind, VnFieldKind::kObject);
    const VnPack* time = submitted->readObject(job);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->type(), VnTime().type());
    EXPECT_EQ(submitted->get<VnTime>(job)->value(), 1234);
    EXPECT_EQ(priority->readObject(job), nullptr);

    // A rarely filled member reads as its default until written.
    const VnFieldDesc* notes = t.byName("notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->get<VnString>(job)->length(), 0);
    *notes->set<VnString>(job) = VnString("see me");
    EXPECT_EQ(s(job.notes()), "see me");
    EXPECT_EQ(s(*notes->get<VnString>(job)), "see me");
}

// A subclass with a type code of its own reads through the per-field
// decode() path; both paths must give the same record.
struct PerFieldSubjob : VnSubjob {
    int type() const override { return 30001; }
};
struct PerFieldJob : VnJob {
    int type() const override { return 30002; }
};

template <typename Fast, typename Slow>
void expectSamePaths(Fast& filled) {
    const ByteVec bytes = packBytes(filled);
    Fast fast;
    Slow slow;
    ASSERT_EQ(unpackBytes(fast, bytes), 0);
    ASSERT_EQ(unpackBytes(slow, bytes), 0);
    EXPECT_EQ(packBytes(fast), bytes);
    Fast back;
    back.copy(slow);
    EXPECT_EQ(packBytes(back), bytes);
}

TEST(VnFieldTable, TableLoopAndPerFieldDecodeAgree) {
    VnSubjob subjob;
    subjob.id(3);
    subjob.host(VnString("node7"));
    subjob.lastupdate(VnTime(99));
    subjob.allocations(VnString("host.processors=2"));
    expectSamePaths<VnSubjob, PerFieldSubjob>(subjob);

    VnJob job;
    job.id(12);
    job.name(VnString("a & b"));
    job.notes(VnString("lazy"));
    job.subjobs().push(new VnSubjob(subjob));
    job.deadline(VnTime(5));
    expectSamePaths<VnJob, PerFieldJob>(job);
}

// Broken streams too: cut at every length, or with one byte changed at
// every position (ids, wire types, lengths, values), both paths keep the
// same fields and report the same.
TEST(VnFieldTable, TableLoopAndPerFieldDecodeAgreeOnBrokenStreams) {
    VnJob job;
    job.id(12);
    job.priority(-3);
    job.name(VnString("shot"));
    job.notes(VnString("lazy"));
    job.timesubmit(VnTime(77));
    VnSubjob* subjob = new VnSubjob();
    subjob->id(4);
    subjob->host(VnString("node7"));
    job.subjobs().push(subjob);
    const ByteVec bytes = packBytes(job);
    ASSERT_GT(bytes.size(), 8u);

    auto expectSame = [](const ByteVec& in) {
        VnJob fast;
        PerFieldJob slow;
        EXPECT_EQ(unpackBytes(fast, in), unpackBytes(slow, in));
        VnJob back;
        back.copy(slow);
        EXPECT_EQ(packBytes(fast), packBytes(back));
    };
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        expectSame(ByteVec(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    }
    for (size_t i = 4; i < bytes.size(); ++i) {
        for (unsigned char change : {0x01, 0x04, 0xff}) {
            SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(change));
            ByteVec in = bytes;
            in[i] = static_cast<unsigned char>(in[i] ^ change);
            expectSame(in);
        }
    }
}

TEST(VnFieldTable, FieldHookRunsAfterItsFieldIsRead) {
    VnHost host;
    host.properties(VnString("host.vorn_version=7.5.1-2"));
    const ByteVec bytes = packBytes(host);
    VnHost back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    EXPECT_EQ(s(back.version()), s(host.version()));
    EXPECT_GT(back.version().length(), 0);
}

}  // namespace
