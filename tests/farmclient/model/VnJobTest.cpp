/*
 * Pins down the job record: its defaults, its byte and XML forms, its copies, and the few members
 * that compute something. One table, kWire, gives the wire fields in encode order; jobStream turns
 * positions in it into a stream, and the getter tables let the tests check the decoded members by
 * field id. The usual path is to build bytes, unpack them into a job, compare members, then pack
 * again and compare bytes. Later tests build small trees or odd streams of their own and cover
 * skipped records, deep nesting, file permissions and creation by type code.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RecordTestUtil.h"
#include "TempFolder.h"
#include "config/VnEnv.h"
#include "core/VnContentRegistry.h"
#include "core/VnPackage.h"
#include "core/VnPathMap.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"

using namespace rectest;

namespace {

// The value form of a field, which decides both how jobStream writes it and which wrong form it
// uses for a foreign field.
enum Kind { kInt, kStr, kObj };
// One row per wire field. A row's position matters as much as its id: the tests pass positions
// around as the field order, and the encoder's output is compared with the rows from top to
// bottom.
struct WireField {
    int id;
    const char* xml;
    Kind kind;
    int code;  // type code of an object field
};

// The job's wire fields in encode order, with their XML element names.
const WireField kWire[] = {
    {1, "id", kInt, 0},
    {2, "pid", kInt, 0},
    {4, "priority", kInt, 0},
    {31, "local_order", kInt, 0},
    {32, "global_order", kInt, 0},
    {3, "pgrp", kInt, 0},
    {5, "user", kStr, 0},
    {38, "domain", kStr, 0},
    {35, "password", kStr, 0},
    {6, "status", kObj, 2},
    {7, "subjobs", kObj, 6},
    {8, "name", kStr, 0},
    {12, "cpus", kInt, 0},
    {85, "max_cpus", kInt, 0},
    {20, "todo", kInt, 0},
    {9, "cluster", kStr, 0},
    {10, "children", kObj, 5},
    {11, "agenda", kObj, 15},
    {13, "callbacks", kObj, 47},
    {14, "requirements", kStr, 0},
    {30, "reservations", kStr, 0},
    {34, "restrictions", kStr, 0},
    {36, "groups", kStr, 0},
    {37, "hosts", kStr, 0},
    {41, "host_order", kStr, 0},
    {15, "data", kStr, 0},
    {33, "queue", kStr, 0},
    {16, "prototype", kStr, 0},
    {17, "path", kStr, 0},
    {18, "reason", kStr, 0},
    {19, "logpath", kStr, 0},
    {21, "cpus_tally", kObj, 32},
    {22, "todo_tally", kObj, 32},
    {23, "time_submit", kObj, 33},
    {39, "time_start", kObj, 33},
    {24, "time_complete", kObj, 33},
    {26, "flags", kInt, 0},
    {27, "label", kStr, 0},
    {28, "account", kStr, 0},
    {29, "env", kObj, 49},
    {40, "kind", kStr, 0},
    {42, "server_id", kInt, 0},
    {43, "last_update", kObj, 33},
    {44, "timeout", kInt, 0},
    {47, "variables", kObj, 121},
    {48, "agenda_status", kObj, 2},
    {49, "subjob_status", kObj, 2},
    {50, "path_map", kObj, 154},
    {51, "retry_subjob", kInt, 0},
    {52, "retry_work", kInt, 0},
    {53, "omit_hosts", kStr, 0},
    {60, "omit_groups", kStr, 0},
    {54, "dependency", kStr, 0},
    {55, "deadline", kObj, 33},
    {56, "mail_address", kStr, 0},
    {57, "notes", kStr, 0},
    {58, "prototype_path", kStr, 0},
    {59, "source_host", kObj, 13},
    {61, "immediate_cpus", kInt, 0},
    {62, "mask_status", kObj, 2},
    {63, "eta", kObj, 33},
    {64, "range", kStr, 0},
    {65, "agenda_timeout", kInt, 0},
    {66, "auto_migrate_count", kInt, 0},
    {67, "retrywork_delay", kInt, 0},
    {68, "p_agenda", kObj, 15},
    {69, "p_agenda_priority", kInt, 0},
    {70, "p_agenda_cpus", kInt, 0},
    {71, "prod_show", kStr, 0},
    {72, "prod_shot", kStr, 0},
    {73, "prod_seq", kStr, 0},
    {74, "prod_client", kStr, 0},
    {75, "prod_dept", kStr, 0},
    {76, "prod_custom1", kStr, 0},
    {77, "prod_custom2", kStr, 0},
    {78, "prod_custom3", kStr, 0},
    {79, "prod_custom4", kStr, 0},
    {80, "prod_custom5", kStr, 0},
    {81, "preflights", kStr, 0},
    {82, "postflights", kStr, 0},
    {83, "agenda_preflights", kStr, 0},
    {84, "agenda_postflights", kStr, 0},
};

using IntGetter = std::pair<int, int (VnJob::*)() const>;
using StrGetter = std::pair<int, const VnString& (VnJob::*)() const>;
using StatusGetter = std::pair<int, const VnStatus& (VnJob::*)() const>;
using TimeGetter = std::pair<int, const VnTime& (VnJob::*)() const>;
// Pairs of field id and getter, so one loop can check all the integer members. Each id must also
// occur in kWire, because the tests that look up its position search without an end check.
const IntGetter kIntGetters[] = {
    {1, &VnJob::id},
    {2, &VnJob::pid},
    {4, &VnJob::priority},
    {31, &VnJob::localorder},
    {32, &VnJob::globalorder},
    {3, &VnJob::pgrp},
    {12, &VnJob::cpus},
    {85, &VnJob::max_cpus},
    {20, &VnJob::todo},
    {26, &VnJob::flags},
    {42, &VnJob::serverid},
    {44, &VnJob::timeout},
    {51, &VnJob::retrysubjob},
    {52, &VnJob::retrywork},
    {61, &VnJob::immediatecpus},
    {65, &VnJob::agenda_timeout},
    {66, &VnJob::auto_migrate_count},
    {67, &VnJob::retrywork_delay},
    {69, &VnJob::p_agenda_priority},
    {70, &VnJob::p_agenda_cpus},
};
// The string members, under the same rule: each id here must have a row in kWire.
const StrGetter kStrGetters[] = {
    {5, &VnJob::user},
    {38, &VnJob::domain},
    {35, &VnJob::password},
    {8, &VnJob::name},
    {9, &VnJob::cluster},
    {14, &VnJob::requirements},
    {30, &VnJob::reservations},
    {34, &VnJob::restrictions},
    {36, &VnJob::groups},
    {37, &VnJob::hosts},
    {41, &VnJob::hostorder},
    {15, &VnJob::data},
    {33, &VnJob::queue},
    {16, &VnJob::prototype},
    {17, &VnJob::path},
    {18, &VnJob::reason},
    {19, &VnJob::logpath},
    {27, &VnJob::label},
    {28, &VnJob::account},
    {40, &VnJob::kind},
    {53, &VnJob::omithosts},
    {60, &VnJob::omitgroups},
    {54, &VnJob::dependency},
    {56, &VnJob::mailaddress},
    {57, &VnJob::notes},
    {58, &VnJob::prototypepath},
    {64, &VnJob::range},
    {71, &VnJob::prod_show},
    {72, &VnJob::prod_shot},
    {73, &VnJob::prod_seq},
    {74, &VnJob::prod_client},
    {75, &VnJob::prod_dept},
    {76, &VnJob::prod_custom1},
    {77, &VnJob::prod_custom2},
    {78, &VnJob::prod_custom3},
    {79, &VnJob::prod_custom4},
    {80, &VnJob::prod_custom5},
    {81, &VnJob::preflights},
    {82, &VnJob::postflights},
    {83, &VnJob::agenda_preflights},
    {84, &VnJob::agenda_postflights},
};
// A status holds one integer, so the golden test can expect the field id itself, for example 48
// from agendastatus.
const StatusGetter kStatusGetters[] = {
    {6, &VnJob::status},
    {48, &VnJob::agendastatus},
    {49, &VnJob::subjobstatus},
    {62, &VnJob::maskstatus},
};
// Times work the same way: a time built from field 23 must read back as the value 23.
const TimeGetter kTimeGetters[] = {
    {23, &VnJob::timesubmit}, {39, &VnJob::timestart}, {24, &VnJob::timecomplete},
    {43, &VnJob::lastupdate}, {55, &VnJob::deadline},  {63, &VnJob::eta},
};

// Packs a record and drops the first four bytes, the 32-bit integer that opens a whole stream. A
// nested object's body has no such integer, so leaving it in would shift the fields that follow.
ByteVec bodyOf(VnPack& p) {
    const ByteVec all = packBytes(p);
    return ByteVec(all.begin() + 4, all.end());
}

// A job stream built from the table: int field id holds id * 10, string
// field id holds "s<id>", a status or time holds id, the address 10.0.0.1,
// the tallies 1..11 and the lists are empty. The environment and path map
// are empty; their bodies come from their own classes, whose forms their
// own tests pin down.
// The same fields in the given order (positions in kWire), each after a
// field the job does not read when foreign is set: one of an unknown id and
// one of a known id with another kind of value.
Bytes jobStream(const std::vector<int>& order, bool foreign = false) {
    // Default objects, needed only for their packed bodies under type codes 49 and 154.
    VnEnv env;
    VnPathMap pathmap;
    Bytes b;
    b.i32(1);
    for (const int at : order) {
        const WireField& f = kWire[at];
        if (foreign) {
            // Ids from 900 to 981 lie far above the table's highest id, 85, so they cannot hit a
            // field the job reads.
            b.intField(900 + at, at);
            // The same id again with the wrong kind of value: a string where the job wants an
            // integer, an integer where it wants a string or an object. The proper field follows
            // directly, so the job must pass over this one and still take the next.
            if (f.kind == kInt) {
                b.strField(f.id, "not a number");
            } else {
                b.intField(f.id, at);
            }
        }
        if (f.kind == kInt) {
            b.intField(f.id, f.id * 10);
        } else if (f.kind == kStr) {
            b.strField(f.id, "s" + std::to_string(f.id));
        } else {
            Bytes body;
            // The type code decides the body. Codes 2 and 33 each need a single integer, so both
            // can carry the field id and be told apart later.
            switch (f.code) {
                case 2:
                case 33:
                    body.intField(1, f.id);
                    break;
                case 13:
                    body.intField(1, 0x0A000001);
                    break;
                case 32:
                    // Eleven counters with ids 0 to 10 hold 1 to 11. The first is later read as
                    // running() == 1 and the last as badlogin() == 11, so a shift by one position
                    // would show.
                    for (int i = 0; i <= 10; ++i) {
                        body.intField(i, i + 1);
                    }
                    break;
                case 49:
                    body.raw(bodyOf(env));
                    break;
                case 154:
                    body.raw(bodyOf(pathmap));
                    break;
                default:  // an empty list: count 0
                    body.intField(1, 0);
                    break;
            }
            b.objField(f.id, f.code, body);
        }
    }
    return b;
}

// Positions 0 to 81 in ascending order, the order in which the job itself encodes. The other
// orders in these tests are derived from it.
std::vector<int> tableOrder() {
    std::vector<int> order;
    for (size_t i = 0; i < sizeof(kWire) / sizeof(kWire[0]); ++i) {
        order.push_back(static_cast<int>(i));
    }
    return order;
}

// The reference stream with all the fields in encode order. A job filled from the same fields must
// pack to exactly these bytes, whatever order they arrived in.
Bytes handBuiltJob() {
    return jobStream(tableOrder());
}

// Checks a fresh job's values, then that it writes all its fields, defaults included, in the
// table's order.
TEST(VnJob, DefaultsAndTheFieldTable) {
    VnJob j;
    EXPECT_EQ(j.id(), 1);
    EXPECT_EQ(j.pid(), -1);
    EXPECT_EQ(j.pgrp(), -1);
    EXPECT_EQ(j.priority(), -1);
    EXPECT_EQ(j.cpus(), 1);
    EXPECT_EQ(j.max_cpus(), -1);
    EXPECT_EQ(j.timeout(), -1);
    EXPECT_EQ(j.agenda_timeout(), -1);
    EXPECT_EQ(j.retrysubjob(), -1);
    EXPECT_EQ(j.retrywork(), -1);
    EXPECT_EQ(j.p_agenda_priority(), -1);
    EXPECT_EQ(j.p_agenda_cpus(), -1);
    EXPECT_EQ(j.serverid(), 0);
    EXPECT_EQ(j.count(), 0);
    EXPECT_EQ(j.watch(), 0);
    EXPECT_TRUE(j.status().none());
    EXPECT_EQ(j.subjobs().length(), 0);
    EXPECT_EQ(j.agenda().length(), 0);
    EXPECT_EQ(j.children().length(), 0);
    EXPECT_EQ(j.callbacks().length(), 0);
    EXPECT_EQ(j.variables().length(), 0);
    EXPECT_EQ(j.type(), 1);
    EXPECT_EQ(j.typeXML().str(), "job");

    // Guards the table's size: a new wire field needs a row in kWire, a matching getter entry and
    // a new count here.
    ASSERT_EQ(sizeof(kWire) / sizeof(kWire[0]), 82u);
    std::vector<int> order;
    for (const WireField& f : kWire) {
        order.push_back(f.id);
    }
    EXPECT_EQ(fieldIds(packBytes(j)), order);

    VnJob back;
    // Set away from the default of 1, so the comparison below passes only if unpacking really
    // overwrites the id.
    back.id(77);
    ASSERT_EQ(unpackBytes(back, packBytes(j)), 0);
    EXPECT_EQ(packBytes(back), packBytes(j));
}

TEST(VnJob, GoldenStreamEveryField) {
    const Bytes hand = handBuiltJob();
    VnJob j;
    ASSERT_EQ(unpackBytes(j, hand.b), 0);
    for (const IntGetter& g : kIntGetters) {
        // Calls the getter through its member pointer. Field 85, for instance, must come back from
        // max_cpus as 850, so two swapped fields cannot go unnoticed.
        EXPECT_EQ((j.*g.second)(), g.first * 10) << g.first;
    }
    for (const StrGetter& g : kStrGetters) {
        EXPECT_EQ(((j.*g.second)()).str(), "s" + std::to_string(g.first)) << g.first;
    }
    for (const StatusGetter& g : kStatusGetters) {
        EXPECT_EQ((j.*g.second)().integervalue(), g.first) << g.first;
    }
    for (const TimeGetter& g : kTimeGetters) {
        EXPECT_EQ((j.*g.second)().value(), g.first) << g.first;
    }
    // The address and the two tallies have no getter table, so they are checked one by one;
    // running and badlogin are the first and last of the eleven counters.
    EXPECT_EQ(j.sourcehost().value(), 0x0A000001u);
    EXPECT_EQ(j.cpustally().running(), 1);
    EXPECT_EQ(j.todotally().badlogin(), 11);
    // Written back byte for byte.
    EXPECT_EQ(packBytes(j), hand.b);

    // XML: the same members under the table's names, in the same order.
    const std::string xml = xmlOf(j);
    size_t at = 0;
    for (const WireField& f : kWire) {
        // The line break, single tab and closing bracket tie the match to a whole element name at
        // the job's own level, so "cpus" does not match inside "max_cpus".
        const size_t found = xml.find("\n\t<" + std::string(f.xml) + ">", at);
        ASSERT_NE(found, std::string::npos) << f.xml;
        // Stepping past the hit makes the next search look only further on, which turns the loop
        // into an order check.
        at = found + 1;
    }
    // XML must carry the same content as the byte form, so a job read from it packs to the
    // original stream.
    VnJob fromXml;
    ASSERT_EQ(unpackXml(fromXml, xml), 0);
    EXPECT_EQ(packBytes(fromXml), hand.b);
}

// The reader expects the fields in the order the job writes them; any
// other order, fields left out and fields the job does not read between
// them must read as the same job.
TEST(VnJob, FieldsInAnyOrderReadAsTheSameJob) {
    const std::vector<int> all = tableOrder();
    std::vector<int> reversed(all.rbegin(), all.rend());
    // Two passes over the positions: the first takes 0, 2, 4 and so on, the second 1, 3, 5. After
    // the evens, the reader has to go back almost to the start of its expected order.
    std::vector<int> evensThenOdds;
    for (int pass = 0; pass < 2; ++pass) {
        for (int at : all) {
            if (at % 2 == pass) {
                evensThenOdds.push_back(at);
            }
        }
    }
    // Starts at position 30, runs to the end and wraps round to 0 to 29, so the expected first
    // field turns up in the middle of the stream.
    std::vector<int> rotated(all.begin() + 30, all.end());
    rotated.insert(rotated.end(), all.begin(), all.begin() + 30);
    const struct {
        const char* name;
        std::vector<int> order;
        bool foreign;
    } cases[] = {
        {"table order", all, false},
        {"foreign fields between", all, true},
        {"reversed", reversed, false},
        {"evens then odds", evensThenOdds, false},
        {"rotated, foreign fields between", rotated, true},
    };
    const ByteVec whole = handBuiltJob().b;
    // A new job for each case keeps values read in one order from hiding a field lost in another.
    for (const auto& c : cases) {
        VnJob j;
        ASSERT_EQ(unpackBytes(j, jobStream(c.order, c.foreign).b), 0) << c.name;
        EXPECT_EQ(packBytes(j), whole) << c.name;
    }

    // Every third field left out, in table order and reversed: the same job,
    // the fields left out at their defaults and the others read.
    std::vector<int> gaps;
    for (int at : all) {
        // Leaves out positions 1, 4, 7 and so on. Position 1 is pid and position 7 is domain, for
        // example.
        if (at % 3 != 1) {
            gaps.push_back(at);
        }
    }
    std::vector<int> gapsReversed(gaps.rbegin(), gaps.rend());
    VnJob inOrder;
    VnJob backwards;
    ASSERT_EQ(unpackBytes(inOrder, jobStream(gaps).b), 0);
    ASSERT_EQ(unpackBytes(backwards, jobStream(gapsReversed, true).b), 0);
    // Compares the two jobs with each other first; the loops below then check that what they agree
    // on is also right.
    EXPECT_EQ(packBytes(inOrder), packBytes(backwards));
    const VnJob blank;
    for (const IntGetter& g : kIntGetters) {
        int at = 0;
        // Turns a field id back into its table position, because the gaps were chosen by position.
        // There is no bound, so an id without a row would run off the table.
        while (kWire[at].id != g.first) {
            ++at;
        }
        // A field that was left out must equal the blank job's value, the others id * 10. pid
        // (position 1) stays at -1, while priority (position 2, id 4) reads 40.
        EXPECT_EQ((inOrder.*g.second)(), at % 3 == 1 ? (blank.*g.second)() : g.first * 10)
            << g.first;
    }
    for (const StrGetter& g : kStrGetters) {
        int at = 0;
        while (kWire[at].id != g.first) {
            ++at;
        }
        // Strings left out stay empty: domain at position 7 gives "", while user at position 6
        // gives "s5".
        EXPECT_EQ(((inOrder.*g.second)()).str(),
                  at % 3 == 1 ? std::string() : "s" + std::to_string(g.first))
            << g.first;
    }
}

// Builds a three-level tree: job 40, children 41 and 42, and grandchildren 50 and 51, with a
// subjob and a callback in each child. The objects pushed into the lists are never deleted by the
// tests; they are left to the list that holds them. The fixed ids and counts are used by the tests
// that call this.
std::unique_ptr<VnJob> treeJob() {
    std::unique_ptr<VnJob> j(new VnJob());
    j->id(40);
    j->name(VnString("shot"));
    j->password(VnString("hunter2"));
    j->reservations(VnString("host.processors=2"));
    for (int k = 0; k < 2; ++k) {
        VnJob* child = new VnJob();
        child->id(41 + k);
        child->pid(40);
        VnSubjob* sj = new VnSubjob();
        sj->id(k);
        sj->pid(41 + k);
        sj->host(VnString("node"));
        child->subjobs().push(sj);
        VnCallback* cb = new VnCallback();
        cb->triggers(VnString("done-job-x"));
        child->callbacks().push(cb);
        VnJob* grandchild = new VnJob();
        grandchild->id(50 + k);
        child->children().push(grandchild);
        j->children().push(child);
    }
    // Work items named "1" to "3". The count of three differs from the other lists, which helps to
    // show when lists get mixed up.
    for (int f = 1; f <= 3; ++f) {
        VnWork* w = new VnWork();
        w->name(VnString(std::to_string(f).c_str()));
        w->pid(40);
        j->agenda().push(w);
    }
    j->p_agenda().push(new VnWork());
    j->variables().push(new VnVariable());
    return j;
}

// Sends a whole tree through bytes and XML, then checks that copy construction and assignment
// duplicate it rather than share its nodes.
TEST(VnJob, TreesRoundTripAndCopyDeeply) {
    std::unique_ptr<VnJob> j = treeJob();
    const ByteVec bytes = packBytes(*j);
    VnJob back;
    ASSERT_EQ(unpackBytes(back, bytes), 0);
    EXPECT_EQ(packBytes(back), bytes);
    ASSERT_EQ(back.children().length(), 2);
    // The second child's grandchild, 50 + 1. Reaching it proves that lists inside lists were read
    // in order.
    EXPECT_EQ(back.children().get(1)->children().get(0)->id(), 51);
    EXPECT_EQ(back.children().get(0)->subjobs().get(0)->host().str(), "node");
    EXPECT_EQ(back.agenda().length(), 3);
    EXPECT_EQ(back.p_agenda().length(), 1);
    EXPECT_EQ(back.variables().length(), 1);

    VnJob fromXml;
    ASSERT_EQ(unpackXml(fromXml, xmlOf(*j)), 0);
    EXPECT_EQ(packBytes(fromXml), bytes);

    // count and watch have no row in the wire table and are set after the bytes were taken. A new
    // copy starts both at 0, and assignment leaves the target's own count at 9.
    j->count(5);
    j->watch(6);
    VnJob copy(*j);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.watch(), 0);
    VnJob assigned;
    assigned.count(9);
    assigned = *j;
    EXPECT_EQ(assigned.count(), 9);
    j.reset();  // the copies own their own trees
    EXPECT_EQ(packBytes(copy), bytes);
    // Renaming a child in one copy must not show in the other, which it would if both held the
    // same node.
    copy.children().get(0)->name(VnString("changed"));
    EXPECT_EQ(packBytes(assigned), bytes);
}

// base takes over a job's simple attributes but leaves the target's reason, mask status and lists
// alone.
TEST(VnJob, BaseCopiesOnlyOwnAttributes) {
    std::unique_ptr<VnJob> src = treeJob();
    src->reason(VnString("why"));
    src->maskstatus(VnStatus(VnStatus::kRunning));
    VnJob target;
    // One item here against three in the source: a length still at 1 afterwards means the list was
    // neither replaced nor appended to.
    target.agenda().push(new VnWork());
    target.reason(VnString("mine"));
    target.base(*src);
    EXPECT_EQ(target.id(), 40);
    EXPECT_EQ(target.name().str(), "shot");
    EXPECT_EQ(target.password().str(), "hunter2");
    EXPECT_EQ(target.reason().str(), "mine");
    EXPECT_TRUE(target.maskstatus().none());
    EXPECT_EQ(target.agenda().length(), 1);
    EXPECT_EQ(target.children().length(), 0);
}

TEST(VnJob, MembersWithLogic) {
    VnJob j;
    // The cpu count is stored as at least 1, so 0 and -5 both become 1 while 7 is kept.
    struct {
        int in;
        int stored;
    } cpus[] = {{0, 1}, {-5, 1}, {7, 7}, {1, 1}};
    for (const auto& c : cpus) {
        j.cpus(c.in);
        EXPECT_EQ(j.cpus(), c.stored) << c.in;
    }
    // grid needs both the 0x4 flag and more than one cpu, so the flag alone with one cpu gives
    // false.
    j.flags(0x4);
    j.cpus(1);
    EXPECT_FALSE(j.grid());
    j.cpus(2);
    EXPECT_TRUE(j.grid());
    EXPECT_FALSE(j.elite());
    // This replaces the whole flag word. elite follows 0x200, and grid turns false although there
    // are still two cpus, because 0x4 is gone.
    j.flags(0x200);
    EXPECT_TRUE(j.elite());
    EXPECT_FALSE(j.grid());

    // Only a host.processors amount above 1 counts, wherever it stands in the list; having no such
    // entry means a single processor.
    struct {
        const char* text;
        bool multi;
    } res[] = {{"host.processors=2", true},
               {"host.processors=1", false},
               {"", false},
               {"host.memory=4000", false},
               {"host.memory=4000,host.processors=4", true}};
    for (const auto& r : res) {
        j.reservations(VnString(r.text));
        EXPECT_EQ(j.multiprocessor(), r.multi) << r.text;
    }

    VnJob k;
    // sid behaves like the C++ remainder, which keeps the sign of the id: 17 by 5 gives 2 and -17
    // by 5 gives -2. Code that uses the result as an index has to allow for the negative case.
    k.id(17);
    EXPECT_EQ(k.sid(5), 2);
    k.id(-17);
    EXPECT_EQ(k.sid(5), -2);

    VnJob st;
    st.cluster(VnString("/a"));
    st.priority(5);
    st.reservations(VnString("r"));
    st.restrictions(VnString("x"));
    st.requirements(VnString("q"));
    st.groups(VnString("g"));
    st.hosts(VnString("h"));
    st.flags(3);
    st.localorder(1);
    st.globalorder(2);
    st.watch(4);
    st.omithosts(VnString("o"));
    st.omitgroups(VnString("p"));
    st.deadline(VnTime(99));
    // The stub joins its members without separators: cluster, priority, reservations,
    // restrictions, requirements, groups, hosts, flags, local order, global order, watch, omitted
    // hosts, omitted groups and deadline. Distinct values make a swapped pair visible, as in
    // "3124" for flags 3, orders 1 and 2, and watch 4.
    EXPECT_EQ(st.stub().str(), "/a5rxqgh3124op99");

    // A waiting job also counts as assigned, but not as pending.
    j.status(VnStatus(VnStatus::kWaiting));
    EXPECT_TRUE(j.waiting());
    EXPECT_TRUE(j.assigned());
    EXPECT_FALSE(j.pending());

    // Flags can be set by name; "grid" must switch on the same 0x4 bit that was used as a number
    // above.
    j.flagsstring(VnString("grid"));
    EXPECT_EQ(j.flags() & 0x4, 0x4);
    EXPECT_NE(j.flagsstring().str().find("grid"), std::string::npos);

    VnPackage tree;
    ASSERT_TRUE(tree.expand(VnString("(fix=ue(=second))")));
    j.package(tree);
    // The caller has to free the package that the getter returns, hence the unique_ptr. The trees
    // are compared in compact text form.
    std::unique_ptr<VnPackage> back(j.package());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->compact().str(), tree.compact().str());
}

// Reading XML into a job that already has values changes only the members the document names.
// Callers that want a clean record have to start from a new job.
TEST(VnJob, PartialXmlKeepsOtherMembers) {
    VnJob j;
    j.priority(9);
    j.user(VnString("ann"));
    const std::string doc =
        "<version>1</version>\n<object type = 'job'>\n\t<id>5</id>\n\t<name>n</name>\n</object>";
    ASSERT_EQ(unpackXml(j, doc), 0);
    EXPECT_EQ(j.id(), 5);
    EXPECT_EQ(j.name().str(), "n");
    EXPECT_EQ(j.priority(), 9);
    EXPECT_EQ(j.user().str(), "ann");
}

TEST(VnJob, WrongKindOfRecordIsSkipped) {
    // Field 7 (subjobs) carrying a host record (type 9), then a name.
    Bytes host;
    host.strField(1, "node");
    Bytes b;
    // The name comes after the odd record on purpose: it reads correctly only if the reader skips
    // exactly that record's body.
    b.i32(1).intField(1, 3).objField(7, 9, host).strField(8, "after");
    VnJob j;
    ASSERT_EQ(unpackBytes(j, b.b), 0);
    EXPECT_EQ(j.id(), 3);
    EXPECT_EQ(j.subjobs().length(), 0);
    EXPECT_EQ(j.name().str(), "after");

    // A job list with a job, a status and another job: the status is dropped.
    Bytes job1, job2, status, list;
    job1.intField(1, 10);
    job2.intField(1, 11);
    status.intField(1, 5);
    // The count announces three entries but only two are jobs, so the length must follow what was
    // kept, not the count in the stream.
    list.i32(1).intField(1, 3).objField(10, 1, job1).objField(10, 2, status).objField(10, 1, job2);
    VnJobList jobs;
    ASSERT_EQ(unpackBytes(jobs, list.b), 0);
    ASSERT_EQ(jobs.length(), 2);
    EXPECT_EQ(jobs.get(0)->id(), 10);
    EXPECT_EQ(jobs.get(1)->id(), 11);
}

TEST(VnJob, NestedChildrenStopAtTheDepthLimit) {
    // A chain of 200 nested jobs, built as bytes from the inside out.
    Bytes inner;
    inner.intField(1, 200);
    // Each round wraps the job so far in a one-entry child list and puts that list in a new job
    // with a lower id. Level 199 holds job 200, and the last round leaves job 1 outermost.
    for (int level = 199; level >= 1; --level) {
        Bytes list;
        list.intField(1, 1).objField(10, 1, inner);
        Bytes job;
        job.intField(1, level).objField(10, 5, list);
        inner = job;
    }
    Bytes stream;
    stream.i32(1).raw(inner.b);
    VnJob top;
    ASSERT_EQ(unpackBytes(top, stream.b), 0);
    EXPECT_EQ(top.id(), 1);
    int depth = 1;
    VnJob* at = &top;
    // Follows the first child down from the top; the bound of 1000 makes the loop end even if the
    // chain did not.
    while (at->children().length() > 0 && depth < 1000) {
        at = at->children().get(0);
        ++depth;
    }
    // Only a range is checked, so the exact depth limit can change without touching this test.
    // Reading still reports success although the deeper jobs are dropped.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 200);
    // Whatever was read, re-encodes and copies cleanly.
    VnJob copy(top);
    EXPECT_EQ(packBytes(copy), packBytes(top));
}

// The password must stay out of both text dumps, yet survive in the archive files, which is why
// those files may be readable by their owner only.
TEST(VnJob, PasswordStaysOutOfDumpsAndFilesArePrivate) {
    VnJob j;
    j.id(8);
    j.name(VnString("render"));
    j.password(VnString("s3cr3t-pw"));
    EXPECT_TRUE(j.password().secure());

    std::ostringstream os;
    os << j;
    EXPECT_EQ(os.str().find("s3cr3t"), std::string::npos);
    EXPECT_NE(os.str().find("render"), std::string::npos);

    // _debug_print writes to standard output and returns no text, so the output has to be captured
    // to be searched.
    testing::internal::CaptureStdout();
    j._debug_print();
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dump.empty());
    // The dump is signed decimal bytes; "s3cr3t-pw" would show as 115 51 99 ...
    EXPECT_EQ(dump.find("115 51 99 114 51 116"), std::string::npos);
    EXPECT_EQ(j.password().str(), "s3cr3t-pw");  // the record itself is unchanged

    const vntest::TempFolder dir("vnjob");
    ASSERT_FALSE(dir.path().empty());
    const std::string bin = dir.file("job.bin");
    const std::string xml = dir.file("job.xml");
    // An existing file readable by others is narrowed as well.
    std::ofstream(xml) << "old";
    ASSERT_EQ(chmod(xml.c_str(), 0644), 0);
    // archive and archiveXML give a positive number on success; the last check of this test shows
    // 0 for a path that cannot be opened.
    EXPECT_GT(j.archive(VnString(bin.c_str())), 0);
    EXPECT_GT(j.archiveXML(VnString(xml.c_str())), 0);
    for (const std::string& p : {bin, xml}) {
        struct stat st {};
        ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
        // The mask keeps the permission bits and drops the file type that stat reports in the same
        // field. 0600 is expected for the new file and the existing one alike.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
    }
    VnJob back;
    // Unlike the dumps, the archive has to give the password back, or a recovered job would not
    // equal the saved one.
    EXPECT_GT(back.recover(VnString(bin.c_str())), 0);
    EXPECT_EQ(back.password().str(), "s3cr3t-pw");
    EXPECT_EQ(j.archive(VnString(dir.file("missing/dir/job.bin"))), 0);
}

TEST(VnJob, RegistryCreatesJobRecords) {
    for (int code : {1, 4, 5, 6, 14, 15}) {
        // The caller owns what create returns. It may be null for a code that has no standalone
        // record, so callers must check before use.
        VnPack* p = VnContentRegistry::create(code);
        if (code == 6) {
            EXPECT_EQ(p, nullptr);  // a subjob list travels only inside a job
            continue;
        }
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->type(), code);
        delete p;
    }
}

}  // namespace
