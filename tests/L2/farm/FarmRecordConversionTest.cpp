// Farm records into the GUI's records: every field of jobs, workers,
// instances, work items, callbacks, packages and tallies, built with the
// client library's own records; then the queries against farmsim.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QThreadPool>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientFarmFixture.h"
#include "QtPrinters.h"
#include "api/VnApi.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "config/Constants.h"
#include "context/JobStore.h"
#include "core/VnAddress.h"
#include "core/VnMacAddress.h"
#include "core/VnPackage.h"
#include "core/VnTime.h"
#include "farm/ConversionThreads.h"
#include "farm/FarmRecordConversion.h"
#include "farm/ListRows.h"
#include "model/VnCallback.h"
#include "model/VnCallbackList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnState.h"
#include "model/VnStatus.h"
#include "model/VnStatusTally.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"
#include "type/VornItemData.h"
#include "util/ThreadHandOver.h"

namespace {

using util::util::getWorkerState;
using util::util::propertiesStringToMap;
using util::util::toList;

// One row of a field table: the name printed on a mismatch, the converted value and the expected
// one. Both sides are QVariant so that one table can mix numbers, texts, lists and date-times; a
// string literal in a row becomes a QString.
struct FieldCase {
    const char* field;
    QVariant got;
    QVariant want;
};

// Compares with EXPECT rather than ASSERT, so one run reports each wrong field of a record and not
// just the first. A null QString equals an empty one here, so tests that care about null texts
// check isNull() themselves.
void expectFields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        EXPECT_EQ(c.got, c.want) << "field " << c.field;
    }
}

// Farm seconds to the date-time the conversion makes.
QDateTime at(int farmSeconds) {
    // The sum is done in 64 bits because farm seconds plus the epoch can pass the range of an int.
    // Farm second 0 is expected below as 2000-01-01 05:00 UTC, so at(1000) is 05:16:40 UTC of that
    // day.
    return QDateTime::fromSecsSinceEpoch(qint64(farmSeconds) + VnTime::kEpoch);
}

// Gives each of the eleven counts its own value, base + 1 to base + 11, so two counts swapped in
// the conversion show up as wrong numbers. With base 0 they sum to 11 * 12 / 2 = 66, the total the
// tally test expects.
VnStatusTally tally(int base) {
    VnStatusTally t;
    t.complete(base + 1);
    t.failed(base + 2);
    t.killed(base + 3);
    t.blocked(base + 4);
    t.waiting(base + 5);
    t.suspended(base + 6);
    t.pending(base + 7);
    t.running(base + 8);
    t.unknown(base + 9);
    t.warning(base + 10);
    t.badlogin(base + 11);
    return t;
}

// Sets the farm record's fields to values that mostly differ from each other, so that a field
// filled from its neighbour fails. A new field of the job record needs a setter here and a row in
// the table below.
TEST(FarmRecordConversion, EveryJobField) {
    VnJob job;
    job.id(42);
    job.pgrp(40);
    job.priority(7);
    job.cpus(3);
    job.max_cpus(9);
    job.todo(25);
    job.name(VnString("lighting_v003"));
    job.user(VnString("anna"));
    // Two dots at the end, of which the conversion takes one: the expected text still ends in a
    // dot.
    job.reason(VnString("waiting for licences.."));
    job.range(VnString("1-25"));
    job.prototype(VnString("cmdrange"));
    job.cluster(VnString("/fx"));
    job.requirements(VnString("host.os=linux"));
    job.restrictions(VnString("/fx/*"));
    job.dependency(VnString("complete(41)"));
    job.status(VnStatus(VnStatus::kRunning));
    job.prod_show(VnString("show"));
    job.prod_seq(VnString("sq010"));
    job.prod_shot(VnString("sh020"));
    job.prod_dept(VnString("light"));
    job.prod_client(VnString("acme"));
    job.prod_custom1(VnString("c1"));
    job.prod_custom2(VnString("c2"));
    job.prod_custom3(VnString("c3"));
    job.prod_custom4(VnString("c4"));
    job.prod_custom5(VnString("c5"));
    // The blank after the comma must not reach the list: the second entry is expected as
    // "render02", without a leading space.
    job.hosts(VnString("render01, render02"));
    job.groups(VnString("gpu"));
    // An empty list text must give a list with no entries, not a list holding one empty name.
    job.omithosts(VnString(""));
    job.omitgroups(VnString("slow,old"));
    job.reservations(VnString("host.processors=2,host.memory=4096"));
    job.todotally().copy(tally(0));
    job.cpustally().copy(tally(100));
    job.timesubmit(VnTime(1000));
    job.lastupdate(VnTime(2000));
    job.timestart(VnTime(1500));
    // Farm time 0 stands for a time not set; for the completion time the conversion gives the text
    // "--" in place of a date-time, so the field has to be a QVariant.
    job.timecomplete(VnTime(0));
    job.eta(VnTime(3000));

    const auto j = util::vornJobFromVnJob(&job);
    ASSERT_TRUE(j);
    expectFields({
        {"id", j->id, 42},
        {"pgrp", j->pgrp, 40},
        {"priority", j->priority, 7},
        {"cpus", j->cpus, 3},
        {"maxCpus", j->maxCpus, 9},
        {"todo", j->todo, 25},
        {"name", j->name, "lighting_v003"},
        {"user", j->user, "anna"},
        {"reason", j->reason, "waiting for licences."},
        {"range", j->range, "1-25"},
        {"prototype", j->prototype, "cmdrange"},
        {"cluster", j->cluster, "/fx"},
        {"requirements", j->requirements, "host.os=linux"},
        {"restrictions", j->restrictions, "/fx/*"},
        {"dependency", j->dependency, "complete(41)"},
        {"status", j->status, "running"},
        {"show", j->show, "show"},
        {"sequence", j->sequence, "sq010"},
        {"shot", j->shot, "sh020"},
        {"department", j->department, "light"},
        {"client", j->client, "acme"},
        {"custom1", j->custom1, "c1"},
        {"custom2", j->custom2, "c2"},
        {"custom3", j->custom3, "c3"},
        {"custom4", j->custom4, "c4"},
        {"custom5", j->custom5, "c5"},
        {"hosts", j->hosts, QStringList({"render01", "render02"})},
        {"groups", j->groups, QStringList({"gpu"})},
        {"omitHosts", j->omitHosts, QStringList()},
        {"omitGroups", j->omitGroups, QStringList({"slow", "old"})},
        {"timeSubmit", j->timeSubmit, at(1000)},
        {"lastUpdate", j->lastUpdate, at(2000)},
        {"timeStart", j->timeStart, at(1500)},
        {"timeComplete", j->timeComplete, QStringLiteral("--")},
        {"eta", j->eta, at(3000)},
        {"averageTime", j->averageTime, 0.0},
    });
    // Each "key=value" part of the reservation text becomes one map entry, and the values stay
    // texts: "4096" is not turned into a number.
    const QMap<QString, QString> reservations{{"host.processors", "2"}, {"host.memory", "4096"}};
    EXPECT_EQ(j->reservations, reservations);
    // Times show the local clock: the date-time of the instant in local time.
    EXPECT_EQ(j->timeSubmit.toLocalTime().toString(), at(1000).toLocalTime().toString());
    // Empty farm texts stay null texts.
    VnJob bare;
    // Checks isNull() and not equality with "", because Qt treats null and empty strings as equal
    // when comparing them.
    EXPECT_TRUE(util::vornJobFromVnJob(&bare)->name.isNull());
}

// The eleven counts are copied one for one. The assigned, active and done sums are compared with
// the farm library's own methods on the same tally, so this test does not fix which counts go into
// them, while total is fixed as the sum of all eleven.
TEST(FarmRecordConversion, TalliesTotalElevenCounts) {
    const type::VornStatusTally t = util::util::buildStatusTally(tally(0));
    const std::vector<FieldCase> cases{
        {"complete", t.complete, 1},
        {"failed", t.failed, 2},
        {"killed", t.killed, 3},
        {"blocked", t.blocked, 4},
        {"waiting", t.waiting, 5},
        {"suspended", t.suspended, 6},
        {"pending", t.pending, 7},
        {"running", t.running, 8},
        {"unknown", t.unknown, 9},
        {"warning", t.warning, 10},
        {"badlogin", t.badlogin, 11},
        {"assigned", t.assigned, tally(0).assigned()},
        {"active", t.active, tally(0).active()},
        {"done", t.done, tally(0).done()},
        {"total", t.total, 66},
    };
    expectFields(cases);
}

// Fills one of each nested record a job can carry and converts the job as a whole, so the test
// covers both the conversion of each record and its way into the job's lists.
TEST(FarmRecordConversion, AgendaInstancesCallbacksAndPackages) {
    VnJob job;
    // The job's id and the pid of its work item and instance are all 7, and the expected workId
    // "7:frame_0001" begins with that number. Change them together.
    job.id(7);
    auto* work = new VnWork();
    work->name(VnString("frame_0001"));
    work->host(VnString("render03"));
    work->data(VnString("d"));
    work->dependency(VnString("dep"));
    work->result(VnString("ok"));
    work->address(VnAddress(VnString("10.0.0.3")));
    work->macaddress(VnMacAddress(VnString("02:00:00:00:00:03")));
    work->status(VnStatus(VnStatus::kComplete));
    work->timestart(VnTime(10));
    work->timecomplete(VnTime(20));
    work->lastupdate(VnTime(30));
    work->id(3);
    work->pid(7);
    work->subid(2);
    work->timecumulative(11);
    job.agenda().push(work);
    // A null entry must still take its place in the converted agenda, which therefore has two
    // items; leaving it out would shift the positions of later items against the farm's list.
    job.agenda().push(nullptr);

    // The pointer is used again after the conversion, to ask for jobSlots() as the expected value,
    // so the farm job holding this instance has to live until then.
    auto* sub = new VnSubjob();
    sub->host(VnString("render04"));
    sub->allocations(VnString("host.processors=2"));
    sub->data(VnString("sd"));
    sub->result(VnString("sr"));
    sub->status(VnStatus(VnStatus::kRunning));
    sub->address(VnAddress(VnString("10.0.0.4")));
    sub->macaddress(VnMacAddress(VnString("02:00:00:00:00:04")));
    sub->timestart(VnTime(40));
    // Zero on purpose: unlike a job's completion time, an instance's is expected as the date-time
    // at(0) and not as "--".
    sub->timecomplete(VnTime(0));
    sub->lastupdate(VnTime(60));
    sub->id(5);
    sub->pid(7);
    sub->seq(8);
    sub->count(9);
    sub->timecumulative(12);
    job.subjobs().push(sub);

    auto* callback = new VnCallback();
    callback->ready(VnString("ready"));
    callback->triggers(VnString("complete-work-self-*"));
    callback->code(VnString("print(1)"));
    callback->languagestring(VnString("python"));
    callback->id(4);
    callback->count(2);
    job.callbacks().push(callback);

    // A tree with one plain value and one entry that has a child. The child turns "opts" into a
    // hash, so the converted entry must report kHash and carry "threads" in its own packages list,
    // while "cmd" stays a scalar without children.
    VnPackage tree;
    tree.set(VnString("cmd"), VnString("render -f"));
    auto* nested = new VnPackage(VnString("opts"), VnString());
    nested->set(VnString("threads"), VnString("8"));
    tree.set(nested);
    job.package(tree);

    const auto j = util::vornJobFromVnJob(&job);
    // The size is asserted before at(0) and at(1) are read, since reading past the end of a
    // QVector is an error that would end the whole test program instead of failing this test.
    ASSERT_EQ(j->agenda.size(), 2);
    const type::VornWork& w = j->agenda.at(0);
    expectFields({
        {"work.name", w.name, "frame_0001"},
        {"work.host", w.host, "render03"},
        {"work.data", w.data, "d"},
        {"work.dependency", w.dependency, "dep"},
        {"work.result", w.result, "ok"},
        {"work.address", w.address, "10.0.0.3"},
        {"work.macAddress", w.macAddress, "02:00:00:00:00:03"},
        {"work.status", w.status, "complete"},
        {"work.workId", w.workId, "7:frame_0001"},
        {"work.timeStart", w.timeStart, at(10)},
        {"work.timeComplete", w.timeComplete, at(20)},
        {"work.lastUpdate", w.lastUpdate, at(30)},
        {"work.id", w.id, 3},
        {"work.pid", w.pid, 7},
        {"work.subId", w.subId, 2},
        {"work.timeCumulative", w.timeCumulative, 11},
        {"work.done", w.done, true},
        {"work.complete", w.complete, true},
        // A null agenda item gives a new record.
        {"null work", j->agenda.at(1).name.isNull(), true},
    });
    // One instance was pushed, so exactly one is expected; asserted first because the reference
    // below needs it to exist.
    ASSERT_EQ(j->subJobs.size(), 1);
    const type::VornSubJob& s = j->subJobs.at(0);
    expectFields({
        {"sub.host", s.host, "render04"},
        {"sub.allocations", s.allocations, "host.processors=2"},
        {"sub.data", s.data, "sd"},
        {"sub.result", s.result, "sr"},
        {"sub.status", s.status, "running"},
        {"sub.address", s.address, "10.0.0.4"},
        {"sub.macAddress", s.macAddress, "02:00:00:00:00:04"},
        // Instances keep date-times (no dash).
        {"sub.timeStart", s.timeStart, at(40)},
        {"sub.timeComplete", s.timeComplete, at(0)},
        {"sub.lastUpdate", s.lastUpdate, at(60)},
        {"sub.id", s.id, 5},
        {"sub.pid", s.pid, 7},
        {"sub.seq", s.seq, 8},
        {"sub.count", s.count, 9},
        {"sub.timeCumulative", s.timeCumulative, 12},
        {"sub.jobSlots", s.jobSlots, sub->jobSlots()},
        {"sub.done", s.done, false},
        {"sub.complete", s.complete, false},
    });
    ASSERT_EQ(j->callbacks.size(), 1);
    const type::VornCallback& c = j->callbacks.at(0);
    expectFields({
        {"cb.ready", c.ready, "ready"},
        {"cb.triggers", c.triggers, "complete-work-self-*"},
        {"cb.code", c.code, "print(1)"},
        {"cb.languageString", c.languageString, "python"},
        {"cb.id", c.id, 4},
        {"cb.count", c.count, 2},
    });
    // Two top entries, not three: the nested "threads" belongs to "opts" and must not appear on
    // the top level as well.
    ASSERT_EQ(j->packages.size(), 2);
    expectFields({
        {"pkg0.name", j->packages.at(0).name, "cmd"},
        {"pkg0.value", j->packages.at(0).value, "render -f"},
        {"pkg0.type", j->packages.at(0).objectType, VnPackage::kScalar},
        {"pkg0.children", j->packages.at(0).packages.size(), 0},
        {"pkg1.name", j->packages.at(1).name, "opts"},
        {"pkg1.type", j->packages.at(1).objectType, VnPackage::kHash},
    });
    ASSERT_EQ(j->packages.at(1).packages.size(), 1);
    EXPECT_EQ(j->packages.at(1).packages.at(0).name, "threads");
    EXPECT_EQ(j->packages.at(1).packages.at(0).value, "8");

    // A null instance gives a new record.
    EXPECT_TRUE(util::vornSubJobFromVnSubJob(nullptr).host.isNull());
}

// Job and worker reasons follow the same rule, so both are converted from the same text in each
// round. At most one dot goes: "stopped.." becomes "stopped.", and a text without a dot stays as
// it is.
TEST(FarmRecordConversion, ReasonsLoseOneTrailingDot) {
    const std::vector<std::pair<const char*, QString>> cases{
        {"stopped.", "stopped"}, {"stopped..", "stopped."}, {"stopped", "stopped"}, {"", ""}};
    for (const auto& c : cases) {
        VnJob job;
        job.reason(VnString(c.first));
        VnHost host;
        host.reason(VnString(c.first));
        EXPECT_EQ(util::vornJobFromVnJob(&job)->reason, c.second) << c.first;
        EXPECT_EQ(util::vornWorkerFromVnWorker(&host)->reason, c.second) << c.first;
    }
}

// A new VnJob has all its times at 0. Start, completion and eta then hold the text "--", whereas
// submission and last update hold the date-time of farm second 0, so code reading the first three
// must be ready for a QVariant that is not a date-time.
TEST(FarmRecordConversion, FarmTimeZeroIsDashOnlyForStartCompleteEta) {
    VnJob job;
    const auto j = util::vornJobFromVnJob(&job);
    EXPECT_EQ(j->timeStart, QVariant(QStringLiteral("--")));
    EXPECT_EQ(j->timeComplete, QVariant(QStringLiteral("--")));
    EXPECT_EQ(j->eta, QVariant(QStringLiteral("--")));
    EXPECT_EQ(j->timeSubmit, QDateTime(QDate(2000, 1, 1), QTime(5, 0), Qt::UTC));
    EXPECT_EQ(j->lastUpdate, QDateTime(QDate(2000, 1, 1), QTime(5, 0), Qt::UTC));
    // One second past zero is already a real time and passes through unchanged; the dash belongs
    // to zero alone.
    EXPECT_EQ(util::dateTimeToVariant(at(1)), QVariant(at(1)));
}

// Fixes the text rules the record conversions rely on: parts are trimmed, an empty part between
// two separators is kept as an empty entry, and a text that is blank as a whole gives no entries.
// So " a, b ,,c " gives four entries, the third of them empty.
TEST(FarmRecordConversion, ListAndPropertyTexts) {
    EXPECT_EQ(toList(" a, b ,,c ", ","), QStringList({"a", "b", "", "c"}));
    EXPECT_EQ(toList("   ", ","), QStringList());
    EXPECT_EQ(toList("", ","), QStringList());
    EXPECT_EQ(toList("a", ","), QStringList({"a"}));

    // Traced part by part: host.vorn_class is left out, "=y" has no key and is dropped, "flag" has
    // no value and maps to an empty text, "a=1=2" gives a the value 1, and the later "a=3"
    // replaces it. Three entries remain.
    const QMap<QString, QString> want{{"host.os", "linux"}, {"flag", ""}, {"a", "3"}};
    EXPECT_EQ(propertiesStringToMap("host.os=linux,host.vorn_class=x,=y,flag,a=1=2,a=3"), want);
    EXPECT_EQ(propertiesStringToMap("a=1=2"), (QMap<QString, QString>{{"a", "1"}}));
    EXPECT_TRUE(propertiesStringToMap("").isEmpty());
}

// The slot text is "used/total". The counts matter for an active worker: a total of 0 means locked
// even when slots are in use ("3/0"), otherwise a used count above 0 means running and 0 means
// idle. Another farm state such as "down" is returned as it is, whatever the counts say.
TEST(FarmRecordConversion, WorkerStateFromSlots) {
    struct Case {
        const char* slotText;
        const char* state;
        const char* want;
    };
    const std::vector<Case> cases{
        {"0/8", "active", "idle"},
        {"3/0", "active", "locked"},
        {"3/8", "active", "running"},
        {"0/0", "active", "locked"},
        {"3/8", "down", "down"},
        {"0/8", "panic", "panic"},
        // One part: read as the used count, no total given.
        {"0", "active", "idle"},
        {"3", "active", "running"},
    };
    for (const Case& c : cases) {
        // The function takes the text already split at the slash, so "3/8" arrives as the parts
        // "3" and "8", and "3" as a single part. With one part there is no total to be 0, which is
        // why "0" is idle and not locked.
        EXPECT_EQ(getWorkerState(QString(c.slotText).split('/'), c.state), c.want)
            << c.slotText << " " << c.state;
    }
}

// Builds a farm worker from plain texts. The name matters beyond the record: the conversion keeps
// an id for each worker name during the whole run of the program, so tests that check ids need
// names of their own.
VnHost host(const char* name, const char* address, const char* resources, const char* properties,
            int state = VnState::kActive) {
    VnHost h;
    h.name(VnString(name));
    h.address(VnAddress(VnString(address)));
    h.resources(VnString(resources));
    h.properties(VnString(properties));
    h.state(VnState(state));
    return h;
}

// The resource counts differ on purpose: host.processors is 0/8 and host.cores is 2/16. The state
// is expected as "idle", in line with the processors, while the slot text shows the cores, so
// mixing up the two resources fails.
TEST(FarmRecordConversion, EveryWorkerField) {
    VnHost h =
        host("conv-w1", "10.1.2.3", "host.processors=0/8,host.cores=2/16,host.memory=1024/32000",
             "host.os=linux,host.vorn_version=7.5-12,host.vorn_class=x");
    h.description(VnString("rack 3"));
    h.cluster(VnString("/fx"));
    h.groups(VnString("gpu,big"));
    h.jobtypes(VnString("maya, nuke"));
    h.restrictions(VnString("/fx/*"));
    h.locks(VnString("host.processors"));
    // The trailing dot is dropped as for jobs, giving "fine".
    h.reason(VnString("fine."));
    h.stats(VnString("load=1"));
    h.macaddress(VnMacAddress(VnString("02:00:00:00:00:09")));
    h.lastupdate(VnTime(77));
    // Two instances of different jobs, pushed in this order, must give the running jobs text
    // "1003.1, 1010.0": job id, dot, instance id, in the order of the list. An instance id of 0 is
    // a valid one and has to be printed.
    auto* sub = new VnSubjob();
    sub->host(VnString("conv-w1"));
    sub->id(1);
    sub->pid(1003);
    h.subjobs().push(sub);
    auto* other = new VnSubjob();
    other->host(VnString("conv-w1"));
    other->id(0);
    other->pid(1010);
    h.subjobs().push(other);

    const auto w = util::vornWorkerFromVnWorker(&h);
    // Resources keep the whole "used/total" text for each name. The numbers in the table below are
    // taken out of it: host.memory=1024/32000 gives 1024 used and 32000 in all.
    const QMap<QString, QString> resources{
        {"host.processors", "0/8"}, {"host.cores", "2/16"}, {"host.memory", "1024/32000"}};
    // host.vorn_class was in the farm's text but is not expected here: the property parser leaves
    // that key out.
    const QMap<QString, QString> properties{{"host.os", "linux"}, {"host.vorn_version", "7.5-12"}};
    EXPECT_EQ(w->resources, resources);
    EXPECT_EQ(w->properties, properties);
    // The id is the number of the worker's address. This holds because no other test converts a
    // worker of this name with another address first. The version "7.5-12" is taken apart into
    // major 7, minor 5 and point "12", and the point part stays a text.
    expectFields({
        {"name", w->name, "conv-w1"},
        {"id", w->id, int(VnAddress(VnString("10.1.2.3")).value())},
        {"state", w->state, "idle"},
        {"slot", w->slot, "2/16"},
        {"processors", w->processors, 8},
        {"cores", w->cores, 16},
        {"memory", w->memory, 32000},
        {"memoryUsed", w->memoryUsed, 1024},
        {"os", w->os, "linux"},
        {"version", w->version, "7.5-12"},
        {"majorVersion", w->majorVersion, 7},
        {"minorVersion", w->minorVersion, 5},
        {"pointVersion", w->pointVersion, "12"},
        {"patchVersion", w->patchVersion, "Unknown"},
        {"description", w->description, "rack 3"},
        {"cluster", w->cluster, "/fx"},
        {"groups", w->groups, "gpu,big"},
        {"jobTypes", w->jobTypes, QStringList({"maya", "nuke"})},
        {"restrictions", w->restrictions, "/fx/*"},
        {"locks", w->locks, "host.processors"},
        {"reason", w->reason, "fine"},
        {"statistics", w->statistics, "load=1"},
        {"address", w->address, "10.1.2.3"},
        {"macAddress", w->macAddress, "02:00:00:00:00:09"},
        {"flags", w->flags, QString::fromLatin1(h.flagsstring().value())},
        {"lastUpdate", w->lastUpdate, at(77)},
        {"subJobs", w->subJobs.size(), 2},
        {"subJobs[0].host", w->subJobs.at(0).host, "conv-w1"},
        // The instances the farm sends with the worker, job by job.
        {"runningJobs", w->runningJobs, "1003.1, 1010.0"},
    });
}

// Covers incomplete and unusual farm texts. The version numbers need the full form of major, minor
// and point: "8_1-2rc" gives 8, 1 and "2rc", but "7.5.1" has no dash, so its text is kept while
// the numbers stay at 0, 0 and "0".
TEST(FarmRecordConversion, WorkerSlotsStatesAndVersions) {
    struct Case {
        const char* resources;
        const char* version;
        int state;
        const char* wantState;
        int processors;
        QString wantVersion;
        int major;
        int minor;
        QString point;
    };
    // In the fourth row there is no processor count at all, and the farm's own state "active"
    // stays as it is, since there is nothing to tell idle from running. In the last row "4" counts
    // as used, so the worker is running although its total is 0.
    const std::vector<Case> cases{
        {"host.processors=3/0", "7.5-0", VnState::kActive, "locked", 0, "7.5-0", 7, 5, "0"},
        {"host.processors=3/8", "8_1-2rc", VnState::kActive, "running", 8, "8_1-2rc", 8, 1, "2rc"},
        {"host.processors=0/8", "7.5.1", VnState::kDown, "down", 8, "7.5.1", 0, 0, "0"},
        {"", "", VnState::kActive, "active", 0, "Unknown", 0, 0, "0"},
        // Counts with fewer than two parts leave the numbers at 0.
        {"host.processors=4,host.memory=12", "", VnState::kActive, "running", 0, "Unknown", 0, 0,
         "0"},
    };
    for (const Case& c : cases) {
        // With no version in the case the property is left out entirely, so the expected "Unknown"
        // is what a worker without the property gets, not one with an empty value.
        const QString props =
            *c.version ? QString("host.vorn_version=%1").arg(c.version) : QString();
        // The byte array made by toUtf8() is a temporary that lives until this statement ends,
        // long enough for host() to read the pointer into it. Storing the pointer in a variable
        // first would leave it dangling.
        VnHost h = host("conv-w2", "10.0.0.9", c.resources, props.toUtf8().constData(), c.state);
        const auto w = util::vornWorkerFromVnWorker(&h);
        SCOPED_TRACE(c.resources);
        expectFields({
            {"state", w->state, c.wantState},
            {"processors", w->processors, c.processors},
            {"memory", w->memory, 0},
            {"version", w->version, c.wantVersion},
            {"majorVersion", w->majorVersion, c.major},
            {"minorVersion", w->minorVersion, c.minor},
            {"pointVersion", w->pointVersion, c.point},
        });
    }
}

// An id, once given to a name, outlives a change of address, so rows that are known by id stay the
// same rows when a worker moves.
TEST(FarmRecordConversion, WorkerKeepsTheIdOfItsFirstAddressAndNamesKeepCase) {
    VnHost first = host("conv-id", "10.9.0.1", "", "");
    VnHost moved = host("conv-id", "10.9.0.2", "", "");
    VnHost upper = host("Conv-id", "10.9.0.3", "", "");
    // This conversion must come first: the first address seen for "conv-id" fixes the id, and the
    // second record then gets the same id in spite of its other address. "Conv-id" counts as
    // another name and takes its id from 10.9.0.3.
    const int id = util::vornWorkerFromVnWorker(&first)->id;
    EXPECT_EQ(id, int(VnAddress(VnString("10.9.0.1")).value()));
    EXPECT_EQ(util::vornWorkerFromVnWorker(&moved)->id, id);
    EXPECT_EQ(util::vornWorkerFromVnWorker(&upper)->id,
              int(VnAddress(VnString("10.9.0.3")).value()));
    // The map holds the names of workers converted earlier in the same run too, so the test looks
    // up its own names and does not check the size.
    const QMap<QString, int> ids = util::workerNameToIdMap();
    EXPECT_EQ(ids.value("conv-id"), id);
    EXPECT_TRUE(ids.contains("Conv-id"));
}

// A null farm record gives a fresh record, not a null pointer, so callers can read the result
// without a check. It differs from the record of an empty farm job or worker: the start time is an
// invalid QVariant instead of "--", and the version is null instead of "Unknown".
TEST(FarmRecordConversion, NullRecordsGiveNewRecords) {
    const auto j = util::vornJobFromVnJob(nullptr);
    const auto w = util::vornWorkerFromVnWorker(nullptr);
    ASSERT_TRUE(j && w);
    EXPECT_EQ(j->id, 0);
    EXPECT_FALSE(j->timeStart.isValid());
    EXPECT_TRUE(w->name.isNull());
    EXPECT_TRUE(w->version.isNull());
}

// A list's jobs share most texts; the conversion hands out again what it
// made for the same bytes. Texts from a pool larger than what it keeps (so
// that values are dropped and made again), of one length and differing in
// one byte, longer than it keeps, with a zero byte inside, and the same
// bytes in fields converted differently: every job's fields are those of
// its own texts.
TEST(FarmRecordConversion, SharedTextsAreThoseOfEachJob) {
    // The pool ends up with 1508 texts: 1500 numbered names and the eight special ones below. The
    // order matters in one place, as the loop takes pool.back() for "busy.", so new texts belong
    // before that one.
    std::vector<std::string> pool;
    for (int i = 0; i < 1500; ++i) {
        pool.push_back("user" + std::to_string(i));
    }
    // These two have 41 bytes each and differ in the last one, so a comparison that looked at the
    // length and the beginning alone would confuse them.
    pool.push_back(std::string(40, 'a') + "b");
    pool.push_back(std::string(40, 'a') + "c");
    pool.push_back(std::string(300, 'x'));
    // The length is given because the text has a zero byte inside; built from the literal alone it
    // would end after "zero". The two helpers below pass the length along for the same reason.
    pool.push_back(std::string("zero\0byte", 9));
    pool.push_back("host.processors=1,host.memory=2");
    pool.push_back("render01, render02");
    pool.push_back(std::string());
    // Stays the last entry. It is used as user and as reason of the same job: the user must come
    // out as "busy." and the reason as "busy", so a value kept for these bytes under one rule must
    // not be handed out under the other.
    pool.push_back("busy.");
    const auto farmText = [](const std::string& bytes) {
        return VnString(bytes.data(), static_cast<int>(bytes.size()));
    };
    const auto qt = [](const std::string& bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    };
    // 6000 jobs go round the 1508 texts almost four times, so a text comes back after many others
    // have been converted in between. The special texts are met in the middle of the numbered
    // ones.
    for (int i = 0; i < 6000; ++i) {
        SCOPED_TRACE(i);
        // Each field steps through the pool at its own pace.
        // Every tenth job has the same bytes as user and reason.
        const std::string& user =
            i % 10 == 0 ? pool.back() : pool[static_cast<size_t>(i * 7) % pool.size()];
        // The step 13 divides 1508, so this field goes through 116 of the texts and starts over,
        // repeating much sooner than the others. The steps 7, 3, 11 and 5 share no factor with
        // 1508 and lead through the whole pool. A change to the pool's size changes both.
        const std::string& show = pool[static_cast<size_t>(i * 13 + 5) % pool.size()];
        const std::string& reason =
            i % 10 == 0 ? pool.back() : pool[static_cast<size_t>(i * 3 + 1) % pool.size()];
        const std::string& hosts = pool[static_cast<size_t>(i * 11 + 2) % pool.size()];
        const std::string& reservations = pool[static_cast<size_t>(i * 5 + 3) % pool.size()];
        VnJob job;
        job.id(i + 1);
        job.user(farmText(user));
        job.prod_show(farmText(show));
        job.reason(farmText(reason));
        job.hosts(farmText(hosts));
        job.reservations(farmText(reservations));
        // The submission time takes 700 different values and then repeats, so date-times too are
        // asked for again after others.
        job.timesubmit(VnTime(1000 + i % 700));
        const auto j = util::vornJobFromVnJob(&job);
        // ASSERT stops at the first wrong job; one mix-up would otherwise be reported thousands of
        // times.
        ASSERT_EQ(j->user, qt(user));
        ASSERT_EQ(j->show, qt(show));
        // The expected reason is worked out here on its own, by removing one trailing dot, and not
        // by calling the conversion under test.
        QString wantReason = qt(reason);
        if (wantReason.endsWith(QLatin1Char('.'))) {
            wantReason.chop(1);
        }
        ASSERT_EQ(j->reason, wantReason);
        ASSERT_EQ(j->hosts, toList(qt(hosts), QStringLiteral(",")));
        ASSERT_EQ(j->reservations, propertiesStringToMap(qt(reservations)));
        // An empty farm text is the null text, whatever came before it.
        ASSERT_EQ(j->user.isNull(), user.empty());
        ASSERT_EQ(j->show.isNull(), show.empty());
        ASSERT_EQ(j->reason.isNull(), reason.empty());
        ASSERT_EQ(j->timeSubmit, at(1000 + i % 700));
        // Date-times compare equal when they are the same instant, whatever their time zone, so
        // the offset is compared separately to see that the value is still in local time.
        ASSERT_EQ(j->timeSubmit.offsetFromUtc(), at(1000 + i % 700).offsetFromUtc());
    }
}

// Texts of one length that differ in one byte only, each right after each
// other: among 94 of them some share a slot of the cache, and none may be
// handed the value of another.
TEST(FarmRecordConversion, TextsDifferingInOneByteAreNotTakenForEachOther) {
    // Short lengths are tried with the differing byte at each position, 38 cases in all. For
    // length 40 four positions are enough to reach the start, the inside and the last byte, which
    // makes 42 cases.
    std::vector<std::pair<int, int>> cases;  // length, the byte that differs
    for (const int length : {1, 2, 3, 5, 7, 8, 12}) {
        for (int position = 0; position < length; ++position) {
            cases.emplace_back(length, position);
        }
    }
    for (const int position : {0, 8, 20, 39}) {
        cases.emplace_back(40, position);
    }
    VnJob job;
    for (const auto& [length, position] : cases) {
        SCOPED_TRACE(length);
        SCOPED_TRACE(position);
        std::vector<std::string> texts;
        // The 94 printable characters from '!' to '~'. One of the texts gets 'm' in the chosen
        // place and so consists of that letter alone.
        for (char b = '!'; b <= '~'; ++b) {
            std::string text(static_cast<size_t>(length), 'm');
            text[static_cast<size_t>(position)] = b;
            texts.push_back(text);
        }
        // Goes through each ordered pair, so that any text is converted right after any other,
        // including right after itself. If two texts share a slot of the cache, the second finds
        // the first one's value there and must not accept it. This makes 94 * 94 * 2 = 17672
        // conversions for each case.
        for (const std::string& first : texts) {
            for (const std::string& second : texts) {
                for (const std::string* text : {&first, &second}) {
                    // The same farm job is used throughout with a new user text each time, so the
                    // result must depend on the bytes and not on the record they came from.
                    job.user(VnString(text->data(), static_cast<int>(text->size())));
                    ASSERT_EQ(util::vornJobFromVnJob(&job)->user,
                              QString::fromLatin1(text->data(), static_cast<int>(text->size())));
                }
            }
        }
    }
}

// ---- the package tree, made when first read ----

// The entries made at once from the job's package text.
QVector<type::VornPackage> eagerPackages(const VnJob& job) {
    // The yardstick for the tests below: it turns the package text into entries in one go, without
    // the putting off that the job record does. It asks for the tree only if there is a text, and
    // the unique_ptr frees the tree that package() returns.
    QVector<type::VornPackage> entries;
    if (job.data().length() > 0) {
        std::unique_ptr<VnPackage> tree(job.package());
        util::vornPackageFromVnPackage(*tree, entries);
    }
    return entries;
}

// Walks both trees in step and compares children by calling itself, with the position as a path:
// "/1/0" is the first child of the second top entry. The size is asserted before the entries are
// read; a mismatch leaves just this level's call, and the caller goes on with the next entry.
void expectSameTree(const QVector<type::VornPackage>& got, const QVector<type::VornPackage>& want,
                    const QString& where = QString()) {
    ASSERT_EQ(got.size(), want.size()) << "at " << where.toStdString();
    for (int i = 0; i < got.size(); ++i) {
        const QString at = where + QStringLiteral("/%1").arg(i);
        EXPECT_EQ(got.at(i).name, want.at(i).name) << at.toStdString();
        // Null and empty texts compare as equal in Qt, so whether each is null is checked by
        // itself; a tree made later must agree with the other in this too.
        EXPECT_EQ(got.at(i).name.isNull(), want.at(i).name.isNull()) << at.toStdString();
        EXPECT_EQ(got.at(i).value, want.at(i).value) << at.toStdString();
        EXPECT_EQ(got.at(i).value.isNull(), want.at(i).value.isNull()) << at.toStdString();
        EXPECT_EQ(got.at(i).objectType, want.at(i).objectType) << at.toStdString();
        expectSameTree(got.at(i).packages, want.at(i).packages, at);
    }
}

// Package trees of the farm's jobs: none, flat, nested hashes and arrays
// (escaped characters, empty values), and texts the reader stops in.
struct PackageCase {
    // One package to try: a label for the failure message and a function that puts the package, or
    // a raw text in its place, into the farm job.
    const char* what;
    std::function<void(VnJob&)> fill;
};

// TwoThreadsReadingATreeFirstGetTheOneTree takes the nested tree by its position, at(2), so new
// cases belong at the end.
std::vector<PackageCase> packageCases() {
    return {
        {"no package", [](VnJob&) {}},
        {"one scalar",
         [](VnJob& job) {
             VnPackage tree;
             // The value holds brackets, an equals sign and a backslash, characters that have a
             // meaning in the package text itself and must survive being written and read back.
             tree.set(VnString("cmd"), VnString("render -f (1=2)\\x"));
             job.package(tree);
         }},
        {"nested hash and array",
         [](VnJob& job) {
             VnPackage tree;
             tree.set(VnString("cmdline"), VnString("maya -batch"));
             // Values pushed without a name make "outputs" an array. It mixes a hash, with one
             // empty value, and a plain text, so children of both kinds sit side by side.
             auto* outputs = new VnPackage(VnString("outputs"), VnString());
             auto* first = new VnPackage(VnString(), VnString());
             first->set(VnString("path"), VnString("/shots/a.%04d.exr"));
             first->set(VnString("empty"), VnString());
             outputs->push(first);
             outputs->push(VnString("/shots/b.exr"));
             tree.set(outputs);
             auto* deep = new VnPackage(VnString("deep"), VnString());
             // Each round hangs the new entry below the last one and steps down to it, giving a
             // chain of six entries of the same name under "deep". They do not replace each other
             // because each sits one level further down.
             VnPackage* at = deep;
             for (int i = 0; i < 6; ++i) {
                 auto* next = new VnPackage(VnString("level"), VnString(i));
                 at->set(next);
                 at = next;
             }
             tree.set(deep);
             job.package(tree);
         }},
        {"a text the reader stops in", [](VnJob& job) { job.data(VnString("(a=1(b=2")); }},
        {"not a package text", [](VnJob& job) { job.data(VnString("plain")); }},
    };
}

VnJob packageJob(const PackageCase& c, int id) {
    VnJob job;
    job.id(id);
    job.name(VnString("pkg"));
    c.fill(job);
    return job;
}

// Each part converts the farm job anew, because a record whose packages have been read once can no
// longer show what a first read does.
TEST(FarmRecordConversion, PackageTreeMadeOnFirstReadEqualsTheOneMadeAtOnce) {
    int id = 100;
    for (const PackageCase& c : packageCases()) {
        SCOPED_TRACE(c.what);
        const VnJob job = packageJob(c, ++id);
        const QVector<type::VornPackage> want = eagerPackages(job);

        // Read straight away.
        const auto read = util::vornJobFromVnJob(&job);
        // Asked before anything reads the tree. The making is put off whenever there is a package
        // text, even one that turns out to be unreadable; a job without a text has nothing to put
        // off.
        EXPECT_EQ(read->packages.deferred(), job.data().length() > 0);
        expectSameTree(read->packages, want);
        EXPECT_EQ(read->packages.isEmpty(), want.isEmpty());

        // Copied before any read: either copy read first gives the same
        // tree, and a change to one leaves the other as it was.
        const auto original = util::vornJobFromVnJob(&job);
        // The copy is taken while the tree is still to be made, and the copy is read first. The
        // original, read after it, must give the same entries.
        type::VornJob copy = *original;
        expectSameTree(copy.packages, want);
        expectSameTree(original->packages, want);
        // Changing the copy must give it entries of its own: it grows by one while the original
        // still equals the expected tree.
        copy.packages.append(type::VornPackage{{}, "added", "1", VnPackage::kScalar});
        EXPECT_EQ(copy.packages.size(), want.size() + 1);
        expectSameTree(original->packages, want);
        // This copy is taken after the tree was made, so it covers the other case: clearing a copy
        // of a finished tree must not empty the record it came from.
        type::VornJob later = *original;
        later.packages.clear();
        EXPECT_TRUE(later.packages.isEmpty());
        expectSameTree(original->packages, want);

        // Through the stream form (which carries the top entries only).
        const auto streamed = util::vornJobFromVnJob(&job);
        // The record is written without having been read before, so the writing itself has to make
        // the tree; otherwise the entries would be missing from the stream.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << *streamed;
        }
        type::VornJob back;
        QDataStream in(bytes);
        in >> back;
        // The names and values of the top entries are compared and not the whole trees, since the
        // children are not part of the stream.
        ASSERT_EQ(back.packages.size(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            EXPECT_EQ(back.packages.at(i).name, want.at(i).name);
            EXPECT_EQ(back.packages.at(i).value, want.at(i).value);
        }
    }
}

// The store keeps a lighter form of a job, without its package tree. Dropping the tree must work
// on a record that has not made it yet, and must not touch the record the caller passed in.
TEST(FarmRecordConversion, JobStoreSlimsARecordWhoseTreeIsNotMadeYet) {
    int id = 200;
    for (const PackageCase& c : packageCases()) {
        SCOPED_TRACE(c.what);
        const VnJob job = packageJob(c, ++id);
        const QVector<type::VornPackage> want = eagerPackages(job);
        context::JobStore store;
        // No job here has the id -1, they start at 201, so the job put in below is not one to be
        // kept whole and its packages are expected to be gone.
        store.holdWhole(-1);
        type::VornItemData row;
        row.element = util::vornJobFromVnJob(&job);
        row.values = {{0, job.id()}};
        row.kind = type::VornItemData::kJob;
        context::JobStore::Rows rows;
        // The map gets a copy of the row, but its element is a shared pointer, so the row here and
        // the one given to the store point to the same record. If the store cleared the packages
        // in place, the last check of this test would find them missing.
        rows.insert(job.id(), row);
        store.applyUpdates(rows);
        const auto held = store.job(job.id());
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->packages.isEmpty());
        EXPECT_EQ(held->name, "pkg");
        // The batch's own record, which a pane may hold, keeps its tree.
        const auto batch = std::static_pointer_cast<type::VornJob>(row.element);
        expectSameTree(batch->packages, want);
    }
}

TEST(FarmRecordConversion, TwoThreadsReadingATreeFirstGetTheOneTree) {
    // Records whose tree is not made yet, each read first by two threads at
    // once, one through the record and one through a copy of it.
    const VnJob job = packageJob(packageCases().at(2), 300);
    // Made from the farm job and not from one of the records, so that all of those are still
    // unread when the threads start.
    const QVector<type::VornPackage> want = eagerPackages(job);
    constexpr int kRecords = 200;
    std::vector<std::shared_ptr<type::VornJob>> records;
    std::vector<type::VornJob> copies;
    for (int i = 0; i < kRecords; ++i) {
        // All records and copies are in place before a thread starts, so the vectors no longer
        // grow and move their elements while they are read. Each copy is taken before the first
        // read, so the tree is still to be made when the two threads meet.
        records.push_back(util::vornJobFromVnJob(&job));
        copies.push_back(*records.back());
    }
    std::vector<const QVector<type::VornPackage>*> seenA(kRecords), seenB(kRecords);
    std::mutex mutex;
    std::condition_variable ready;
    int waiting = 0;
    // Starts at -1 so that the first thread to arrive has to wait for record 0 too.
    std::atomic<int> round{-1};
    auto reader = [&](bool throughCopy, std::vector<const QVector<type::VornPackage>*>& seen) {
        for (int i = 0; i < kRecords; ++i) {
            {
                // Both threads meet before each record.
                std::unique_lock<std::mutex> lock(mutex);
                // The first thread to arrive counts 1 and sleeps; the second counts 2, sets the
                // count back for the next record, publishes the record's number and wakes the
                // other. The lock is let go before the read, so that both reads can run at the
                // same moment.
                if (++waiting == 2) {
                    waiting = 0;
                    round = i;
                    ready.notify_all();
                } else {
                    // The wait checks the round number and not the counter, which is already back
                    // at 0 by the time the sleeping thread wakes. It also sends the thread back to
                    // sleep if it wakes without a reason.
                    ready.wait(lock, [&] { return round.load() >= i; });
                }
            }
            // Keeps the address of the tree and not its contents, so the check after the join can
            // tell one shared tree from two equal ones. Each thread writes to a vector of its own.
            seen[static_cast<size_t>(i)] = throughCopy
                                               ? &copies[static_cast<size_t>(i)].packages.get()
                                               : &records[static_cast<size_t>(i)]->packages.get();
        }
    };
    std::thread a(reader, false, std::ref(seenA));
    std::thread b(reader, true, std::ref(seenB));
    a.join();
    b.join();
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        // Equal addresses mean that the two first reads ended up with the same object; had each
        // thread made its own tree, the contents would be equal but the addresses not.
        EXPECT_EQ(seenA[static_cast<size_t>(i)], seenB[static_cast<size_t>(i)])
            << "the record and its copy share the tree made once";
        expectSameTree(*seenA[static_cast<size_t>(i)], want);
    }
}

// Holds every thread of the conversion pool busy until released, so that a
// reply's records find no thread free.
class BusyConversionPool {
public:
    // Starts as many tasks as the pool has threads and returns once all of them are running, so
    // from then on the pool has no thread for other work. A count taken before they all run would
    // let a block of records slip in.
    BusyConversionPool() {
        QThreadPool& pool = farm::conversionPool();
        threads_ = pool.maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            // The task uses the members of this object, so the object must not go away before the
            // tasks have ended; the destructor sees to that by waiting for them.
            std::function<void()> task = [this] {
                util::takeOver(&farm::conversionPool());
                std::unique_lock<std::mutex> lock(mutex_);
                ++busy_;
                changed_.notify_all();
                // Waiting releases the mutex, so the other tasks can count themselves in while
                // this one holds its thread.
                changed_.wait(lock, [this] { return released_; });
                ++ended_;
                changed_.notify_all();
            };
            // Called before the task is started, with the pool as the key; the task begins with
            // takeOver() on the same key. The two belong together and should be moved or changed
            // as a pair.
            util::handOver(&farm::conversionPool());
            pool.start(std::move(task));
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return busy_ == threads_; });
    }
    ~BusyConversionPool() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set under the mutex, so no task can check the flag, miss the change and then sleep
        // through the notification.
        released_ = true;
        changed_.notify_all();
        // Waits until each task has counted itself as ended. Without this the mutex and the
        // condition would be destroyed while tasks still use them.
        changed_.wait(lock, [this] { return ended_ == threads_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int threads_ = 0;
    int busy_ = 0;
    int ended_ = 0;
    bool released_ = false;
};

// A farm job of the list: texts that repeat and differ, a time, a tally.
std::unique_ptr<VnJob> listJob(int id) {
    static const char* const users[] = {"ann", "bo", "cy"};
    auto job = std::make_unique<VnJob>();
    job->id(id);
    // The name holds the id, so no two jobs share one and a record in the wrong place is noticed.
    // User, priority and time repeat: id 5001 gives "sh1_comp_v5001", user "ann" and priority 1.
    job->name(VnString(QStringLiteral("sh%1_comp_v%2").arg(id % 40).arg(id).toUtf8().constData()));
    job->user(VnString(users[id % 3]));
    job->priority(id % 1000);
    job->timesubmit(VnTime(1767225600 + id % 500));
    return job;
}

// A long reply's records are made in blocks on the conversion threads while
// it is read (or on the reading thread when no thread is free): the list
// holds every record in the reply's order, each as made on its own; a list
// that begins again drops what came before; a reply that was not the answer
// gives none.
TEST(FarmRecordConversion, RecordsMadeWhileTheReplyIsReadKeepItsOrder) {
    // One reply to play through: how many records come, whether the list starts over on the way,
    // whether the pool has free threads and whether the reply turns out to be the answer.
    struct Case {
        const char* what;
        int records;
        int beginAgainAfter;  // records taken before the list begins again (-1: never)
        bool poolBusy;
        bool answer;
    };
    // The counts are set around blocks of 1024 records: none, part of one, several with a rest,
    // and whole ones. In "begins again" the first 2500 of 4105 records, two blocks and 452 more,
    // are dropped, and the 1605 left make one block and 581.
    const Case cases[] = {
        {"none", 0, -1, false, true},
        {"less than a block", 700, -1, false, true},
        {"blocks and a part", 5 * 1024 + 300, -1, false, true},
        {"blocks, no thread free", 3 * 1024 + 5, -1, true, true},
        {"begins again", 4 * 1024 + 9, 2500, false, true},
        {"not the answer", 3 * 1024, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the sink, so it is destroyed after it: the pool stays blocked until
        // finish() has returned. If finish() waited for a pool thread in this case, the test would
        // hang, so the records have to be made on the calling thread.
        std::unique_ptr<BusyConversionPool> busy;
        if (c.poolBusy) {
            busy = std::make_unique<BusyConversionPool>();
        }
        std::vector<std::shared_ptr<type::VornJob>> want;
        util::util::JobRecordSink sink;
        sink.begin();
        for (int i = 0; i < c.records; ++i) {
            // Checked before record i is taken, so the records 0 to 2499 belong to the dropped
            // list and record 2500 is the first of the new one. The expected list is cleared at
            // the same point.
            if (i == c.beginAgainAfter) {
                sink.begin();
                want.clear();
            }
            auto job = listJob(5000 + i);
            // The expected record has to be made before take(), which is given ownership of the
            // farm job and leaves the pointer here null.
            want.push_back(util::vornJobFromVnJob(job.get()));
            sink.take(std::move(job));
        }
        // The list is complete when finish() returns. For a reply that was not the answer it still
        // returns a list, an empty one, although all three blocks had been taken.
        const auto made = sink.finish(c.answer);
        if (!c.answer) {
            EXPECT_TRUE(made->isEmpty());
            continue;
        }
        ASSERT_EQ(made->size(), static_cast<int>(want.size()));
        for (int i = 0; i < made->size(); ++i) {
            const auto& job = made->at(i);
            const auto& expected = want[static_cast<std::size_t>(i)];
            ASSERT_EQ(job->id, expected->id) << i;
            ASSERT_EQ(job->name, expected->name) << i;
            ASSERT_EQ(job->user, expected->user) << i;
            // The row values cover what the list shows of a job in one comparison; id, name and
            // user are compared before that to give a clearer message.
            ASSERT_EQ(util::jobItemData(job).values, util::jobItemData(expected).values) << i;
        }
    }
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class FarmQueries : public ClientFarmTest {};

// An empty query asks for everything, so the result can be held against the simulated farm's own
// state.
TEST_F(FarmQueries, JobsAndWorkersOfTheFarm) {
    const auto jobs = util::util::doVnjobinfo(VnQuery());
    ASSERT_EQ(jobs->size(), 12);
    std::vector<int> farmIds;
    {
        // The farm's job list may be read while its lock is held, so the ids are copied out and
        // the lock ends with this block, before the worker query below needs the farm to answer.
        auto lock = sim().lock();
        const VnJobList& farmJobs = sim().state().jobs();
        for (int i = 0; i < farmJobs.length(); ++i) {
            farmIds.push_back(farmJobs.get(i)->id());
        }
    }
    for (const auto& job : *jobs) {
        EXPECT_NE(std::find(farmIds.begin(), farmIds.end(), job->id), farmIds.end()) << job->id;
        EXPECT_FALSE(job->name.isEmpty());
        EXPECT_TRUE(job->timeSubmit.isValid());
    }
    const auto workers = util::util::doVnhostinfo(VnQuery());
    ASSERT_EQ(workers->size(), 4);
    EXPECT_EQ(workers->first()->name, "render01");
    EXPECT_GT(workers->first()->processors, 0);
    // Every worker names its release, as a ping of it does; a busy one the
    // instances it runs.
    int busy = 0;
    for (const auto& worker : *workers) {
        EXPECT_EQ(worker->version, "7.5-0") << worker->name.toStdString();
        EXPECT_EQ(worker->majorVersion, 7);
        // The text of running jobs is made from the worker's instances, so the two must be empty
        // together or filled together.
        EXPECT_EQ(worker->runningJobs.isEmpty(), worker->subJobs.isEmpty())
            << worker->name.toStdString() << ": " << worker->runningJobs.toStdString();
        busy += worker->subJobs.isEmpty() ? 0 : 1;
    }
    // Without a busy worker the check in the loop would have compared empty with empty for each of
    // them, so at least one is required.
    EXPECT_GT(busy, 0) << "the farm runs instances";
}

TEST_F(FarmQueries, RecordsMadeAsTheReplyIsReadAreThoseOfTheWholeList) {
    // The records are made while the reply is read, each farm record let
    // go at once: the same rows, in the same order, as records made from
    // the whole decoded list.
    VnJobList farmJobs;
    VnQuery jobQuery;
    // The farm is asked twice, once through the client library for the whole list and once through
    // doVnjobinfo(). Comparing row by row relies on both replies giving the same jobs in the same
    // order.
    ASSERT_TRUE(vnjobinfo(jobQuery, farmJobs));
    const auto jobs = util::util::doVnjobinfo(VnQuery());
    ASSERT_EQ(jobs->size(), farmJobs.length());
    for (int i = 0; i < farmJobs.length(); ++i) {
        SCOPED_TRACE(i);
        // Made from the decoded list by the single-record conversion, so a difference points at
        // the way records are made during the reading and not at the conversion itself.
        const auto expected = util::vornJobFromVnJob(farmJobs.get(i));
        EXPECT_EQ(util::jobItemData(jobs->at(i)).values, util::jobItemData(expected).values);
    }
    VnHostList farmHosts;
    VnQuery hostQuery;
    ASSERT_TRUE(vnhostinfo(hostQuery, farmHosts));
    const auto workers = util::util::doVnhostinfo(VnQuery());
    ASSERT_EQ(workers->size(), farmHosts.length());
    for (int i = 0; i < farmHosts.length(); ++i) {
        SCOPED_TRACE(i);
        const auto expected = util::vornWorkerFromVnWorker(farmHosts.get(i));
        EXPECT_EQ(util::workerItemData(workers->at(i)).values,
                  util::workerItemData(expected).values);
    }
}

// With the farm gone both queries still return a list that can be used, an empty one and not a
// null pointer. From the result alone a caller cannot tell a failure from a farm without jobs.
TEST_F(FarmQueries, AFailedQueryGivesAnEmptyList) {
    farmGone();
    EXPECT_TRUE(util::util::doVnjobinfo(VnQuery())->isEmpty());
    EXPECT_TRUE(util::util::doVnhostinfo(VnQuery())->isEmpty());
}

}  // namespace
