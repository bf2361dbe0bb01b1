/*
 * Pins the status and state codes, their names and groups, and the tally that counts jobs by
 * status. One table drives the status checks: a row's code is turned into a name and back, tried
 * against the named predicates and added to a tally, with two lookup helpers mapping names to
 * getters. The tally tests share one sample with eleven distinct counts, which they push through
 * sums, text, bytes and XML. Counts have one fixed order, starting with running and ending with
 * badlogin, that text and stream share.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "RecordTestUtil.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"

using namespace rectest;

namespace {

// Expected behaviour of one status code. In the table, active equals the 0x100 bit of the code:
// 0x150 has it, 0x020 does not. The assigned flag follows no such bit, since 0x130 is assigned and
// 0x140 is not.
struct StatusRow {
    int code;
    const char* name;
    bool active;
    bool assigned;
    // Differs from name for statuses without a count of their own: saved, dying, exiting,
    // registering, paused and none all land in unknown.
    const char* tallyAs;
};

// The status table: code, name, group, assigned, the tally count it lands in.
const StatusRow kStatusTable[] = {
    {0x000, "none", false, false, "unknown"},       {0x005, "saved", false, false, "unknown"},
    {0x010, "complete", false, false, "complete"},  {0x015, "warning", false, false, "warning"},
    {0x020, "failed", false, false, "failed"},      {0x030, "killed", false, false, "killed"},
    {0x105, "dying", true, true, "unknown"},        {0x106, "exiting", true, true, "unknown"},
    {0x109, "registering", true, false, "unknown"}, {0x110, "blocked", true, false, "blocked"},
    {0x125, "paused", true, false, "unknown"},      {0x130, "suspended", true, true, "suspended"},
    {0x140, "pending", true, false, "pending"},     {0x143, "waiting", true, true, "waiting"},
    {0x145, "badlogin", true, false, "badlogin"},   {0x150, "running", true, true, "running"},
};

// Calls the predicate that has the given name, so that a table row can be tested against the names
// of all rows. A new row in the table needs a branch here, or the test fails at the end of the
// chain.
bool predicate(const VnStatus& s, const std::string& name) {
    if (name == "none")
        return s.none();
    if (name == "saved")
        return s.saved();
    if (name == "complete")
        return s.complete();
    if (name == "warning")
        return s.warning();
    if (name == "failed")
        return s.failed();
    if (name == "killed")
        return s.killed();
    if (name == "dying")
        return s.dying();
    if (name == "exiting")
        return s.exiting();
    if (name == "registering")
        return s.registering();
    if (name == "blocked")
        return s.blocked();
    if (name == "paused")
        return s.paused();
    if (name == "suspended")
        return s.suspended();
    if (name == "pending")
        return s.pending();
    if (name == "waiting")
        return s.waiting();
    if (name == "badlogin")
        return s.badlogin();
    if (name == "running")
        return s.running();
    // ADD_FAILURE records the failure and goes on. The fatal gtest macros return without a value,
    // so they cannot be used in a function that returns bool.
    ADD_FAILURE() << name;
    return false;
}

// Reads a tally count by its name. The names are those used in tallyAs, a smaller set than the
// status names: there is no "dying" here, for example.
int tallyCount(const VnStatusTally& t, const std::string& name) {
    if (name == "complete")
        return t.complete();
    if (name == "failed")
        return t.failed();
    if (name == "killed")
        return t.killed();
    if (name == "blocked")
        return t.blocked();
    if (name == "waiting")
        return t.waiting();
    if (name == "suspended")
        return t.suspended();
    if (name == "pending")
        return t.pending();
    if (name == "running")
        return t.running();
    if (name == "unknown")
        return t.unknown();
    if (name == "warning")
        return t.warning();
    if (name == "badlogin")
        return t.badlogin();
    ADD_FAILURE() << name;
    // A value that cannot match the 3 the caller expects.
    return -1;
}

TEST(VnStatus, EveryRowOfTheTable) {
    for (const StatusRow& row : kStatusTable) {
        SCOPED_TRACE(row.name);
        const VnStatus s(row.code);
        EXPECT_EQ(std::string(s.value().value()), row.name);
        // The reverse direction: the name alone must lead back to the same code.
        EXPECT_EQ(VnStatus(VnString(row.name)).integervalue(), row.code);
        EXPECT_EQ(s.active(), row.active);
        EXPECT_EQ(s.done(), !row.active);
        EXPECT_EQ(s.assigned(), row.assigned);
        EXPECT_TRUE(s.equals(row.name));
        // equals() also accepts the group words assigned, active and done, so these must follow
        // the row's flags and not its name.
        EXPECT_EQ(s.equals("assigned"), row.assigned);
        EXPECT_EQ(s.equals("active"), row.active);
        EXPECT_EQ(s.equals("done"), !row.active);
        EXPECT_FALSE(s.equals("other"));
        // Exactly one named predicate holds.
        for (const StatusRow& other : kStatusTable) {
            EXPECT_EQ(predicate(s, other.name), other.code == row.code) << other.name;
        }
        // Adding 3 under one code must raise one count only: the named getter and get(code) both
        // see 3, and a total of 3 shows that nothing was counted twice.
        VnStatusTally t;
        t.add(row.code, 3);
        EXPECT_EQ(tallyCount(t, row.tallyAs), 3);
        EXPECT_EQ(t.get(row.code), 3);
        EXPECT_EQ(t.total(), 3);
        std::ostringstream os;
        os << s;
        EXPECT_EQ(os.str(), row.name);
    }
}

// Name lookup is case-sensitive, and a name that is not in the table gives code 0.
TEST(VnStatus, NamesAreExactAndUnnamedCodesReadNone) {
    EXPECT_EQ(VnStatus(VnString("Running")).integervalue(), 0);
    EXPECT_EQ(VnStatus(VnString("")).integervalue(), 0);
    VnStatus s(7);
    EXPECT_EQ(std::string(s.value().value()), "none");
    EXPECT_TRUE(s.equals("none"));
    EXPECT_TRUE(s.done());
    // The trip through the name loses an unnamed code: 7 reads as "none", and "none" leads to 0.
    EXPECT_EQ(VnStatus(s.value()).integervalue(), 0);
    s = VnString("pending");
    EXPECT_EQ(s.integervalue(), 0x140);
    // An unknown name overwrites the earlier 0x140 with 0; it does not leave the old status in
    // place.
    s.copy(VnString("bogus"));
    EXPECT_EQ(s.integervalue(), 0);
    // Any code with the active bit is active, also unnamed ones; 512 is done.
    EXPECT_TRUE(VnStatus(0x1ff).active());
    EXPECT_TRUE(VnStatus(512).done());
    VnStatusTally t;
    // The tally does not look at the active bit. Both unnamed codes go to unknown, 2 + 1 = 3, and
    // active() stays 0 although 0x1ff is an active status.
    t.add(0x1ff, 2);
    t.add(512, 1);
    EXPECT_EQ(t.unknown(), 3);
    EXPECT_EQ(t.active(), 0);
}

TEST(VnStatus, WireAndXmlForms) {
    VnStatus s(VnStatus::kRunning);
    Bytes want;
    // A status is one integer in field 1, after a leading 1. The XML form prints the same code in
    // decimal: 0x150 is 336.
    want.i32(1).intField(1, 0x150);
    EXPECT_EQ(packBytes(s), want.b);
    EXPECT_EQ(xmlOf(s),
              "<version>1</version>\n<object type = 'status'>\n\t<value>336</value>\n</object>");
    VnStatus back;
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    EXPECT_EQ(back.integervalue(), 0x150);
    VnStatus fromXml;
    ASSERT_EQ(unpackXml(fromXml, xmlOf(s)), 0);
    EXPECT_TRUE(fromXml.running());
    EXPECT_EQ(s.type(), 2);
}

TEST(VnState, NamesPredicatesAndForms) {
    struct Row {
        int code;
        const char* name;
    } rows[] = {{0, "none"}, {1, "active"}, {2, "panic"}, {3, "registering"}, {257, "down"}};
    for (const Row& r : rows) {
        EXPECT_EQ(std::string(VnState(r.code).value().value()), r.name);
        EXPECT_EQ(VnState(VnString(r.name)).integervalue(), r.code);
    }
    // 4 lies between known codes but has no name, so it reads as "none". As with statuses, names
    // must match in case.
    EXPECT_EQ(std::string(VnState(4).value().value()), "none");
    EXPECT_EQ(VnState(VnString("Down")).integervalue(), 0);
    EXPECT_TRUE(VnState(1).active());
    EXPECT_TRUE(VnState(257).down());
    EXPECT_TRUE(VnState(3).registering());
    EXPECT_FALSE(VnState(2).active());

    VnState s(VnState::kDown);
    Bytes want;
    want.i32(1).intField(1, 257);
    EXPECT_EQ(packBytes(s), want.b);
    EXPECT_EQ(xmlOf(s),
              "<version>1</version>\n<object type = 'state'>\n\t<value>257</value>\n</object>");
    VnState back;
    ASSERT_EQ(unpackXml(back, xmlOf(s)), 0);
    EXPECT_TRUE(back.down());
    EXPECT_EQ(s.type(), 8);
}

// Builds a tally whose counts are 1 to 11 in wire order. As no two are equal, a swap of two counts
// changes the result in any test that compares them.
VnStatusTally numbered() {
    VnStatusTally t;
    t.running(1);
    t.blocked(2);
    t.complete(3);
    t.pending(4);
    t.suspended(5);
    t.failed(6);
    t.killed(7);
    t.waiting(8);
    t.unknown(9);
    t.warning(10);
    t.badlogin(11);
    return t;
}

TEST(VnStatusTally, DerivedCountsAddAndCopy) {
    VnStatusTally t = numbered();
    // The sums leave out two counts: done is 26 and active is 20, while unknown (9) and badlogin
    // (11) appear only in the total, 26 + 20 + 9 + 11 = 66. So badlogin is active as a status but
    // not in the tally.
    EXPECT_EQ(t.done(), 6 + 3 + 7 + 10);
    EXPECT_EQ(t.active(), 8 + 2 + 5 + 4 + 1);
    EXPECT_EQ(t.assigned(), 5 + 8 + 1);
    EXPECT_EQ(t.total(), 66);
    VnStatusTally u;
    // Dying is an assigned status, but the tally keeps it under unknown and so cannot count it as
    // assigned.
    u.add(VnStatus::kDying, 1);
    EXPECT_TRUE(VnStatus(VnStatus::kDying).equals("assigned"));
    EXPECT_EQ(u.assigned(), 0);
    // Adding a whole tally sums count by count: the 1 from dying and the 9 in t give 10.
    u.add(t);
    EXPECT_EQ(u.unknown(), 10);
    EXPECT_EQ(u.badlogin(), 11);
    VnStatusTally c(u);
    EXPECT_EQ(c.convert(), u.convert());
    c.clear();
    EXPECT_EQ(c.total(), 0);
}

TEST(VnStatusTally, TextForm) {
    EXPECT_EQ(std::string(VnStatusTally().convert().value()), "0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(std::string(numbered().convert().value()), "1 2 3 4 5 6 7 8 9 10 11");
    VnStatusTally neg;
    neg.running(-4);
    EXPECT_EQ(std::string(neg.convert().value()), "-4 0 0 0 0 0 0 0 0 0 0");

    struct Row {
        const char* text;
        // A leading space makes the first count 0 and shifts the rest, while extra spaces between
        // numbers are skipped. Reading stops at a letter or a tab, so "3 x 2" gives just 3.
        // Numbers after the eleventh are ignored.
        int counts[11];  // wire order
    } rows[] = {
        {"3 1 2", {3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {" 3 1 2", {0, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"3 x 2", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"x 1 2", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1   2\t3", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Starts from non-zero counts, so the zeros expected in the rows prove that revert()
        // clears what the text does not supply.
        VnStatusTally t = numbered();
        t.revert(r.text);
        // Must list the getters in the same order as counts in Row, since the loop compares by
        // index.
        const int got[11] = {t.running(),   t.blocked(), t.complete(), t.pending(),
                             t.suspended(), t.failed(),  t.killed(),   t.waiting(),
                             t.unknown(),   t.warning(), t.badlogin()};
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(got[i], r.counts[i]) << i;
        }
    }
    VnStatusTally back;
    back.revert(numbered().convert());
    EXPECT_EQ(back.convert(), numbered().convert());
}

TEST(VnStatusTally, GoldenWireAndXml) {
    VnStatusTally t = numbered();
    Bytes want;
    want.i32(1);
    // Field ids start at 0 (running); values are 1..11 in wire order.
    for (int id = 0; id <= 10; ++id) {
        want.intField(id, id + 1);
    }
    EXPECT_EQ(packBytes(t), want.b);
    VnStatusTally back;
    ASSERT_EQ(unpackBytes(back, want.b), 0);
    EXPECT_EQ(back.running(), 1);
    EXPECT_EQ(back.badlogin(), 11);

    EXPECT_EQ(xmlOf(t),
              "<version>1</version>\n<object type = 'status_tally'>\n"
              "\t<running>1</running>\n\t<blocked>2</blocked>\n\t<complete>3</complete>\n"
              "\t<pending>4</pending>\n\t<suspended>5</suspended>\n\t<failed>6</failed>\n"
              "\t<killed>7</killed>\n\t<waiting>8</waiting>\n\t<unknown>9</unknown>\n"
              "\t<warning>10</warning>\n\t<badlogin>11</badlogin>\n</object>");
    VnStatusTally fromXml;
    ASSERT_EQ(unpackXml(fromXml, xmlOf(t)), 0);
    EXPECT_EQ(fromXml.convert(), t.convert());

    // A stream carrying only field 5 changes only failed.
    Bytes part;
    part.i32(1).intField(5, 42);
    // Unpacking merges into the existing tally, unlike revert(), which resets counts it does not
    // find.
    VnStatusTally kept = numbered();
    ASSERT_EQ(unpackBytes(kept, part.b), 0);
    EXPECT_EQ(kept.failed(), 42);
    EXPECT_EQ(kept.running(), 1);
}

}  // namespace
