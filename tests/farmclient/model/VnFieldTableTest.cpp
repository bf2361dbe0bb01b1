/*
 * Checks the tables that describe a record's fields, and the decoding, copying and text storage
 * that work with them. The tests fill records through their setters, turn them into bytes with
 * packBytes and back with unpackBytes, then compare members or the bytes written again. The first
 * suite holds each table against its record, and the table-driven reader against the per-field
 * one, on whole and damaged streams. The second suite, built on textJob and expectTexts, checks
 * that texts stay right once their bytes, their list or the record they were copied from is gone.
 * A result of 0 from unpackBytes counts as success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RecordTestUtil.h"
#include "api/VnAccess.h"
#include "api/VnAdminOrder.h"
#include "api/VnAdminResult.h"
#include "api/VnBumpCommand.h"
#include "api/VnCommand.h"
#include "api/VnDataTable.h"
#include "api/VnFault.h"
#include "api/VnField.h"
#include "api/VnFilter.h"
#include "api/VnGroupAccess.h"
#include "api/VnModifyCommand.h"
#include "api/VnOperation.h"
#include "api/VnOrder.h"
#include "api/VnPassword.h"
#include "api/VnPreference.h"
#include "api/VnQuery.h"
#include "api/VnResult.h"
#include "api/VnSync.h"
#include "config/VnConfig.h"
#include "config/VnEnv.h"
#include "core/VnDbField.h"
#include "core/VnDomain.h"
#include "core/VnError.h"
#include "core/VnFieldTable.h"
#include "core/VnFile.h"
#include "core/VnHostname.h"
#include "core/VnIntro.h"
#include "core/VnMacAddress.h"
#include "core/VnMacro.h"
#include "core/VnOldError.h"
#include "core/VnPathMap.h"
#include "core/VnSubFieldTable.h"
#include "core/VnTime.h"
#include "model/VnAssignment.h"
#include "model/VnCallback.h"
#include "model/VnCallbackId.h"
#include "model/VnDuty.h"
#include "model/VnEvent.h"
#include "model/VnHistory.h"
#include "model/VnHost.h"
#include "model/VnHostStats.h"
#include "model/VnJob.h"
#include "model/VnJobGraph.h"
#include "model/VnJobId.h"
#include "model/VnJobLink.h"
#include "model/VnJobNode.h"
#include "model/VnJobStats.h"
#include "model/VnLog.h"
#include "model/VnPost.h"
#include "model/VnProperty.h"
#include "model/VnReport.h"
#include "model/VnRequest.h"
#include "model/VnReservation.h"
#include "model/VnResource.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnSubscription.h"
#include "model/VnSupe.h"
#include "model/VnValue.h"
#include "model/VnVariable.h"
#include "model/VnVariableId.h"
#include "model/VnWork.h"
#include "model/VnWorkId.h"

using namespace rectest;

namespace {

// Copies by length, not up to a zero byte, so a text with a zero byte inside is compared in full.
std::string s(const VnString& v) {
    return std::string(v.value(), v.length());
}

// One row of the consistency test. It holds functions instead of objects, so a table is looked up
// and a record is made only when its row is run.
struct TableCase {
    const char* name;
    const VnFieldTable& (*table)();
    std::unique_ptr<VnPack> (*make)();
};

// The table accessor defaults to the record's static fields(); a record that offers its table
// under another name passes that function, as the filter does with wireFields. The lambda captures
// nothing, which is what lets it convert to the plain function pointer in TableCase.
template <typename R>
TableCase tableCase(const char* name, const VnFieldTable& (*table)() = &R::fields) {
    return {name, table, [] { return std::unique_ptr<VnPack>(new R()); }};
}

// A record class missing from this list is not covered by the consistency test, so a new class
// with a table needs a row here.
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
        tableCase<VnAssignment>("assignment"),
        tableCase<VnCallbackId>("callback id"),
        tableCase<VnDuty>("duty"),
        tableCase<VnJobGraph>("job graph"),
        tableCase<VnJobId>("job id"),
        tableCase<VnJobLink>("job link"),
        tableCase<VnJobNode>("job node"),
        tableCase<VnPost>("post"),
        tableCase<VnReport>("report"),
        tableCase<VnRequest>("request"),
        tableCase<VnState>("state"),
        tableCase<VnStatus>("status"),
        tableCase<VnSubscription>("subscription"),
        tableCase<VnSupe>("supe"),
        tableCase<VnWorkId>("work id"),
        tableCase<VnStatusTally>("status tally"),
        tableCase<VnCommand>("command"),
        tableCase<VnOrder>("order"),
        tableCase<VnResult>("result"),
        tableCase<VnFault>("fault"),
        tableCase<VnField>("field"),
        tableCase<VnFilter>("filter", &VnFilter::wireFields),
        tableCase<VnQuery>("query", &VnQuery::wireFields),
        tableCase<VnBumpCommand>("bump command"),
        tableCase<VnModifyCommand>("modify command", &VnModifyCommand::wireFields),
        tableCase<VnAdminOrder>("admin order"),
        tableCase<VnAdminResult>("admin result"),
        tableCase<VnTime>("time"),
        tableCase<VnMacAddress>("mac address"),
        tableCase<VnPathMap>("path map"),
        tableCase<VnError>("error"),
        tableCase<VnFile>("file"),
        tableCase<VnDbField>("db field"),
        tableCase<VnMacro>("macro"),
        tableCase<VnIntro>("intro"),
        tableCase<VnOldError>("old error"),
        tableCase<VnDomain>("domain"),
        tableCase<VnHostname>("hostname"),
        tableCase<VnConfig>("config"),
        tableCase<VnEnv>("env"),
    };
}

// Every table names each id and each XML name once, belongs to its class,
// finds each row by id and by name, and its binary form carries the rows in
// table order.
TEST(VnFieldTable, TablesAreConsistentWithTheirRecords) {
    for (const TableCase& c : tables()) {
        SCOPED_TRACE(c.name);
        const VnFieldTable& t = c.table();
        // Default constructed, with no setter called: the checks below rely on what a blank record
        // reports and writes.
        std::unique_ptr<VnPack> fresh = c.make();
        EXPECT_TRUE(t.unique());
        EXPECT_EQ(t.recordType(), fresh->type());
        EXPECT_EQ(fresh->fieldTable(), &t);
        // An empty table would pass the row loops without checking anything, so the test stops
        // here for it.
        ASSERT_GT(t.size(), 0);
        std::vector<int> ids;
        for (int i = 0; i < t.size(); ++i) {
            const VnFieldDesc& f = t.field(i);
            EXPECT_EQ(f.index, i);
            const VnFieldDesc* same = t.byId(f.id);
            // Two rows may share an id when their field types differ, so byId() may give the other
            // one, and next() then leads on to the row with the same id. The count k ends the walk
            // after t.size() steps, so a chain that runs in a circle fails the test instead of
            // hanging it.
            for (int k = 0; same != nullptr && same != &f && k < t.size(); ++k) {
                same = t.next(*same);
            }
            EXPECT_EQ(same, &f);
            EXPECT_EQ(t.byName(f.xml), &f);
            EXPECT_EQ(s(t.name(i)), f.xml);
            ids.push_back(f.id);
        }
        // Even a blank record has to write each row, so the ids read back from its bytes must
        // equal the table's ids in number and order.
        EXPECT_EQ(fieldIds(packBytes(*fresh)), ids);
        // The reader writes a record's own members at the row's offset: it
        // must be the member the row's accessor gives (for objects their
        // VnPack part); members in lazily made storage have none.
        for (int i = 0; i < t.size(); ++i) {
            const VnFieldDesc& f = t.field(i);
            SCOPED_TRACE(f.xml);
            // A row with an absent value set has its member in storage that may not exist yet, so
            // no fixed offset can be right, and -1 marks that.
            if (f.absent != nullptr) {
                EXPECT_EQ(f.offset, -1);
                continue;
            }
            // Stops the test before a negative offset is added to the record's address below.
            ASSERT_GE(f.offset, 0);
            void* member = f.write(*fresh);
            // A member object and its VnPack part can have different addresses when the class has
            // several bases, so object rows are converted before the comparison.
            const void* part = f.kind == VnFieldKind::kObject ? f.object(member) : member;
            // The offset counts from the record's VnPack address, because fresh is a VnPack
            // pointer; that matters for a record whose VnPack part is not at its start.
            EXPECT_EQ(reinterpret_cast<char*>(fresh.get()) + f.offset, part);
        }
        // Lookups that miss must answer null, for an unknown name as well as for ids below and far
        // above those in use.
        EXPECT_EQ(t.byName("no_such_field"), nullptr);
        EXPECT_EQ(t.byId(-1), nullptr);
        EXPECT_EQ(t.byId(30000), nullptr);
    }
    // The constant and the table are kept apart, so adding a row to the job's table means changing
    // kWireFields as well.
    EXPECT_EQ(VnJob::fields().size(), VnJob::kWireFields);
}

// Typed access through a row: get<T>() and set<T>() hand out a pointer to the member itself, and
// asking get() for the wrong type gives null instead of a misread value.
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
    // The 5 was written through the row's pointer, without the setter, and the job's own getter
    // must see it in place of 77.
    EXPECT_EQ(job.priority(), 5);

    const VnFieldDesc* name = t.byName(VnString("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, VnFieldKind::kString);
    EXPECT_EQ(s(*name->get<VnString>(job)), "shot");

    const VnFieldDesc* submitted = t.byName("time_submit");
    ASSERT_NE(submitted, nullptr);
    EXPECT_EQ(submitted->kind, VnFieldKind::kObject);
    // Gives the member as a VnPack, so code that does not know its class can still ask for its
    // type. A row that is no object, such as priority below, answers null.
    const VnPack* time = submitted->readObject(job);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->type(), VnTime().type());
    EXPECT_EQ(submitted->get<VnTime>(job)->value(), 1234);
    EXPECT_EQ(priority->readObject(job), nullptr);

    // A rarely filled member reads as its default until written.
    const VnFieldDesc* notes = t.byName("notes");
    ASSERT_NE(notes, nullptr);
    // Reading must not fail on a member without storage: get() still gives a usable pointer, here
    // to an empty text. Writing has to go through set(), after which the getter and get() both see
    // the new text.
    EXPECT_EQ(notes->get<VnString>(job)->length(), 0);
    *notes->set<VnString>(job) = VnString("see me");
    EXPECT_EQ(s(job.notes()), "see me");
    EXPECT_EQ(s(*notes->get<VnString>(job)), "see me");
}

// A subclass with a type code of its own reads through the per-field
// decode() path; both paths must give the same record.
struct PerFieldSubjob : VnSubjob {
    // The codes 30001 and 30002 need only differ from the type the table belongs to; that
    // difference is what keeps these records off the table loop.
    int type() const override { return 30001; }
};
struct PerFieldJob : VnJob {
    int type() const override { return 30002; }
};

// Decodes the same bytes on both paths. The slow record is copied into a Fast one before it is
// packed, so the same class writes both results and a difference can come only from the decoding.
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
    // The subjob mixes a number, texts and an object, so the comparison covers several kinds of
    // field.
    subjob.allocations(VnString("host.processors=2"));
    expectSamePaths<VnSubjob, PerFieldSubjob>(subjob);

    VnJob job;
    job.id(12);
    job.name(VnString("a & b"));
    job.notes(VnString("lazy"));
    // The job adds a nested list and the lazily stored notes to the kinds tried so far. The subjob
    // is pushed as a copy, so the local one stays separate.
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
    // A nested record puts ids and lengths of an inner level into the stream, so the cuts and
    // changes below also land inside a list element.
    VnSubjob* subjob = new VnSubjob();
    subjob->id(4);
    subjob->host(VnString("node7"));
    job.subjobs().push(subjob);
    const ByteVec bytes = packBytes(job);
    // The change loop starts at offset 4, so a stream that short would leave it nothing to test.
    ASSERT_GT(bytes.size(), 8u);

    // Compares the two result codes with each other and not with 0, since a damaged stream may be
    // refused or may still decode. Whatever the records kept up to that point is then compared as
    // bytes.
    auto expectSame = [](const ByteVec& in) {
        VnJob fast;
        PerFieldJob slow;
        EXPECT_EQ(unpackBytes(fast, in), unpackBytes(slow, in));
        VnJob back;
        back.copy(slow);
        EXPECT_EQ(packBytes(fast), packBytes(back));
    };
    // Runs from no bytes at all to one byte short of the whole; the whole stream is left to the
    // test above.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        expectSame(ByteVec(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    }
    // The first four bytes are left as they are; the changes begin right after them.
    for (size_t i = 4; i < bytes.size(); ++i) {
        // The three masks flip the lowest bit, flip the third bit, or invert the byte: 0x0c
        // becomes 0x0d, 0x08 or 0xf3.
        for (unsigned char change : {0x01, 0x04, 0xff}) {
            SCOPED_TRACE("byte " + std::to_string(i) + " ^ " + std::to_string(change));
            ByteVec in = bytes;
            in[i] = static_cast<unsigned char>(in[i] ^ change);
            expectSame(in);
        }
    }
}

// The version is not sent as a field but worked out from the properties text, so the decoded host
// can have one only if the hook ran after the properties were stored.
TEST(VnFieldTable, FieldHookRunsAfterItsFieldIsRead) {
    VnHost host;
    host.properties(VnString("host.vorn_version=7.5.1-2"));
    const ByteVec bytes = packBytes(host);
    VnHost back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    EXPECT_EQ(s(back.version()), s(host.version()));
    // Without this check two empty versions would pass as equal.
    EXPECT_GT(back.version().length(), 0);
}

// A subclass's table is its parent's rows, in the parent's order, then its
// own; the parent's copy takes the parent's fields only, so a plain parent
// can be copied into a subclass, whose own fields stay.
TEST(VnFieldTable, SubclassTablesAppendToTheirParents) {
    // The own member is the number of rows the subclass adds after its parent's; it has to be
    // raised when a subclass gains a field.
    struct SubCase {
        const char* name;
        const VnFieldTable& parent;
        const VnFieldTable& sub;
        int own;
    };
    const SubCase cases[] = {
        {"bump command", VnCommand::fields(), VnBumpCommand::fields(), 2},
        {"modify command", VnCommand::fields(), VnModifyCommand::wireFields(), 2},
        {"admin order", VnOrder::fields(), VnAdminOrder::fields(), 9},
        {"admin result", VnResult::fields(), VnAdminResult::fields(), 1},
    };
    for (const SubCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An assertion, because the loop below uses the parent's row numbers on the subclass's
        // table.
        ASSERT_EQ(c.sub.size(), c.parent.size() + c.own);
        EXPECT_NE(c.sub.recordType(), c.parent.recordType());
        for (int i = 0; i < c.parent.size(); ++i) {
            EXPECT_EQ(c.sub.field(i).id, c.parent.field(i).id);
            // Wrapping one side in std::string compares the characters; two char pointers would be
            // compared by address.
            EXPECT_EQ(std::string(c.sub.field(i).xml), c.parent.field(i).xml);
            EXPECT_EQ(c.sub.field(i).kind, c.parent.field(i).kind);
        }
    }

    // The limit goes from 1 to the plain command's 7, while diff, which the plain command does not
    // have, keeps its 4.
    VnBumpCommand bump;
    bump.diff(4);
    bump.limit(1);
    VnCommand plain;
    plain.limit(7);
    bump.copy(plain);
    EXPECT_EQ(bump.limit(), 7);
    EXPECT_EQ(bump.diff(), 4);
    // Copying from the same class is different: the twin must also take the subclass's own field,
    // or its bytes would differ.
    VnBumpCommand twin(bump);
    EXPECT_EQ(packBytes(twin), packBytes(bump));
}

// The admin order's value and user name share ids 2 and 3 with the order's
// lock text and action, in the other field type: each lands in its own
// member through the table loop.
TEST(VnFieldTable, SharedIdsOfAnotherTypeReachTheirOwnMembers) {
    // On the wire an id alone is not enough here: id 2 is the lock as text and the value as a
    // number, id 3 is the action as a number and the user name as text. The five values differ, so
    // a mix-up shows.
    VnAdminOrder order;
    order.lock(VnString("held"));
    order.action(5);
    order.value(9);
    order.username(VnString("ann"));
    order.password(VnString("x"));
    const ByteVec bytes = packBytes(order);
    VnAdminOrder back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    EXPECT_EQ(s(back.lock()), "held");
    EXPECT_EQ(back.action(), 5);
    EXPECT_EQ(back.value(), 9);
    EXPECT_EQ(s(back.username()), "ann");
    EXPECT_EQ(packBytes(back), bytes);
    VnAdminOrder copied;
    copied = order;
    EXPECT_EQ(packBytes(copied), bytes);
    // Nothing in this test calls secure(), so the mark has to come from the record's own handling
    // of its password and must be there after assignment.
    EXPECT_TRUE(copied.password().secure());
}

// A decoded record keeps its texts in a block of its own: they must stay
// right after the bytes they came from are gone, in records taken out of
// their list, copied or assigned, and after the list is gone too.
VnJob textJob(int id) {
    VnJob job;
    job.id(id);
    job.name(VnString("shot_" + std::to_string(id)));
    job.user(VnString("ann"));
    // The letter depends on the id, 'e' for 4 and 'f' for 5, so a text taken from the wrong job is
    // noticed. The 300 characters set a long text beside the short ones.
    job.label(VnString(std::string(300, static_cast<char>('a' + id))));
    job.notes(VnString("lazy " + std::to_string(id)));
    job.env().set_cwd(VnString("/proj/" + std::to_string(id)));
    return job;
}

// Rebuilds the texts of textJob() from the id, so the two functions must be changed together. It
// covers plain members, the lazily stored notes and a text inside the nested env.
void expectTexts(const VnJob& job, int id) {
    EXPECT_EQ(job.id(), id);
    EXPECT_EQ(s(job.name()), "shot_" + std::to_string(id));
    EXPECT_EQ(s(job.user()), "ann");
    EXPECT_EQ(s(job.label()), std::string(300, static_cast<char>('a' + id)));
    EXPECT_EQ(s(job.notes()), "lazy " + std::to_string(id));
    EXPECT_EQ(s(job.env().cwd()), "/proj/" + std::to_string(id));
}

TEST(VnFieldTableTexts, DecodedTextsOutliveTheirBytesAndTheirList) {
    VnJobList sent;
    for (int id = 1; id <= 3; ++id) {
        sent.push(new VnJob(textJob(id)));
    }
    // The bytes live on the heap so that they can be destroyed while the records decoded from them
    // go on.
    std::unique_ptr<ByteVec> bytes(new ByteVec(packBytes(sent)));
    std::unique_ptr<VnJobList> list(new VnJobList());
    ASSERT_EQ(unpackBytes(*list, *bytes), 0);
    ASSERT_EQ(list->length(), 3);
    // Overwritten before they are freed: a text still pointing into them would otherwise often
    // look right, because freed memory tends to keep its content.
    std::fill(bytes->begin(), bytes->end(), 0x5a);
    bytes.reset();

    // The list hands the job over to the caller. The later ones move up, so get(0) is now job 2
    // and get(1) is job 3.
    std::unique_ptr<VnJob> taken(list->remove(0));
    VnJob copied(*list->get(0));
    // Starts with texts of its own, job 9's, which the assignment has to replace completely.
    VnJob assigned = textJob(9);
    assigned = *list->get(1);
    // Moving a text out of a decoded record takes a copy of its bytes.
    VnString moved(std::move(const_cast<VnString&>(list->get(1)->name())));
    // The checks come after this point on purpose: with the list goes the storage of jobs 2 and 3,
    // and the copies may not depend on it.
    list.reset();

    expectTexts(*taken, 1);
    expectTexts(copied, 2);
    expectTexts(assigned, 3);
    EXPECT_EQ(s(moved), "shot_3");
    VnJob first = textJob(1);
    // A decoded job must write the same bytes as one that was never decoded.
    EXPECT_EQ(packBytes(*taken), packBytes(first));
}

// Changing one decoded text leaves the others of its record as they were;
// a text made secure gets a buffer of its own; a record decoded twice keeps
// what the second stream did not carry.
TEST(VnFieldTableTexts, DecodedTextsChangeOneByOne) {
    VnJob sent = textJob(4);
    VnJob job;
    ASSERT_EQ(unpackBytes(job, packBytes(sent)), 0);
    // The getters give const references, so the casts are the way to change a decoded text in
    // place.
    VnString& cwd = const_cast<VnString&>(job.env().cwd());
    // Growing "/proj/4" by six characters must not run into the text stored after it. With the
    // first character set to '~' the result is "~proj/4/shots".
    cwd.append("/shots");
    cwd.set(0, '~');
    job.name(VnString("renamed"));
    EXPECT_EQ(s(job.env().cwd()), "~proj/4/shots");
    EXPECT_EQ(s(job.name()), "renamed");
    EXPECT_EQ(s(job.user()), "ann");
    VnString& user = const_cast<VnString&>(job.user());
    user.secure(1);
    EXPECT_TRUE(user.secure());
    EXPECT_EQ(s(job.user()), "ann");
    VnString target("old");
    // The target already holds a text, so the move has to replace it as well as take the 300
    // characters.
    target = std::move(const_cast<VnString&>(job.label()));
    EXPECT_EQ(s(target), std::string(300, 'e'));

    // Sets only the id and the name. User and cwd stay undefined here, so the second decode must
    // leave the job's values for them alone.
    VnJob second;
    second.id(4);
    second.name(VnString("again"));
    ASSERT_EQ(unpackBytes(job, packBytes(second)), 0);
    EXPECT_EQ(s(job.name()), "again");
    EXPECT_EQ(s(job.user()), "ann");
    EXPECT_EQ(s(job.env().cwd()), "~proj/4/shots");
    VnJob copied(job);
    // Replaces the job while its copy lives on, which shows that the copy does not lean on the
    // job's texts.
    job = VnJob();
    EXPECT_EQ(s(copied.name()), "again");
    EXPECT_EQ(s(copied.env().cwd()), "~proj/4/shots");
}

// A record whose texts are packed into one block answers and writes the same
// fields; each text changes alone afterwards, copies outlive the record, a
// secret keeps its own buffer, and packing again or decoding into the record
// changes nothing else.
TEST(VnFieldTableTexts, PackedTextsAnswerAsBefore) {
    VnJob job = textJob(5);
    job.password(VnString("hidden"));
    // Defined but empty.
    job.domain(VnString("x"));
    // Clearing a text leaves it defined, unlike the queue, which was never set. Packing must keep
    // that difference, as the two isundef() checks below test.
    const_cast<VnString&>(job.domain()).clear();
    job.agenda().push(new VnWork());
    job.agenda().get(0)->name(VnString("7"));
    job.agenda().get(0)->host(VnString("render01"));
    const ByteVec before = packBytes(job);
    job.packTexts();
    // The second call meets texts that are already packed and must change nothing.
    job.packTexts();
    // The work in the agenda is a record with texts of its own, so it is packed by a call of its
    // own.
    job.agenda().get(0)->packTexts();
    expectTexts(job, 5);
    EXPECT_EQ(s(job.password()), "hidden");
    EXPECT_TRUE(job.password().secure());
    EXPECT_FALSE(job.domain().isundef());
    EXPECT_TRUE(job.queue().isundef());
    EXPECT_EQ(s(job.agenda().get(0)->name()), "7");
    EXPECT_EQ(s(job.agenda().get(0)->host()), "render01");
    EXPECT_EQ(packBytes(job), before);

    // Copied while the texts are packed and before the changes below, so it must still be job 5 at
    // the end.
    std::unique_ptr<VnJob> copied(new VnJob(job));
    job.user(VnString("bob"));
    // Appending makes a packed text longer than its place in the block, and clearing another makes
    // it shorter; the name must come through both unchanged.
    const_cast<VnString&>(job.label()).append("!");
    const_cast<VnString&>(job.notes()).clear();
    EXPECT_EQ(s(job.user()), "bob");
    EXPECT_EQ(s(job.name()), "shot_5");
    EXPECT_EQ(s(job.label()), std::string(300, 'f') + "!");
    EXPECT_EQ(s(job.notes()), "");
    EXPECT_EQ(s(job.cluster()), "");

    VnJob second;
    second.id(5);
    second.name(VnString("again"));
    // Decoding into a packed record replaces the name and keeps "bob", which the second stream
    // does not carry.
    ASSERT_EQ(unpackBytes(job, packBytes(second)), 0);
    EXPECT_EQ(s(job.name()), "again");
    EXPECT_EQ(s(job.user()), "bob");
    job = VnJob();
    expectTexts(*copied, 5);
    EXPECT_EQ(packBytes(*copied), before);
}

// A job, or a list of jobs, broken off at every length keeps whole texts
// only, each right after the bytes are gone, and writes itself again from
// them.
void expectWholeTexts(const VnJob& job, int id) {
    const std::string name = s(job.name());
    // Empty means the cut came before the text was complete; a part of a text is the one result
    // that is not allowed.
    EXPECT_TRUE(name.empty() || name == "shot_" + std::to_string(id)) << name;
    const std::string label = s(job.label());
    EXPECT_TRUE(label.empty() || label == std::string(300, static_cast<char>('a' + id)))
        << label.size();
    const std::string cwd = s(job.env().cwd());
    EXPECT_TRUE(cwd.empty() || cwd == "/proj/" + std::to_string(id)) << cwd;
}

// Takes check as a plain function pointer. Callers name Record explicitly, because a lambda cannot
// serve to deduce it, though one without captures then converts to the pointer.
template <typename Record>
void expectBrokenOffTexts(Record& sent, void (*check)(Record& decoded)) {
    const ByteVec whole = packBytes(sent);
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        std::unique_ptr<ByteVec> cut(
            new ByteVec(whole.begin(), whole.begin() + static_cast<long>(n)));
        Record decoded;
        // The result code is left aside: a cut stream may be refused, and what counts is what the
        // record kept.
        unpackBytes(decoded, *cut);
        std::fill(cut->begin(), cut->end(), 0x5a);
        cut.reset();
        // Runs after the bytes are overwritten and freed, so a text that still points into them is
        // caught.
        check(decoded);
        Record again;
        const ByteVec bytes = packBytes(decoded);
        // However little was kept, the record must write a complete stream that decodes without
        // error and gives the same bytes again.
        ASSERT_EQ(unpackBytes(again, bytes), 0);
        EXPECT_EQ(packBytes(again), bytes);
    }
}

TEST(VnFieldTableTexts, BrokenOffStreamsKeepWholeTexts) {
    VnJob job = textJob(3);
    expectBrokenOffTexts<VnJob>(job, [](VnJob& decoded) { expectWholeTexts(decoded, 3); });
    VnJobList list;
    list.push(new VnJob(textJob(1)));
    list.push(new VnJob(textJob(2)));
    expectBrokenOffTexts<VnJobList>(list, [](VnJobList& decoded) {
        // Jobs are decoded in order, so whatever the cut list holds is its beginning, and the
        // element at index i is job i + 1. The last one may itself be incomplete, which
        // expectWholeTexts() allows for.
        ASSERT_LE(decoded.length(), 2);
        for (int i = 0; i < decoded.length(); ++i) {
            expectWholeTexts(*decoded.get(i), i + 1);
        }
    });
}

}  // namespace
