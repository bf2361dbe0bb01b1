// Direct farm-database reads against a real PostgreSQL that the simulated
// farm mirrors itself into: the records must be the ones the supervisor
// queries give for the same farm.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "BuildPaths.h"
#include "ClientFarmFixture.h"
#include "EventLoopHelpers.h"
#include "PostgresEnvironment.h"
#include "PrivateHome.h"
#include "QtPrinters.h"
#include "api/VnQuery.h"
#include "farm/FarmDatabase.h"
#include "farm/FarmRecordConversion.h"
#include "farmsim/FarmDbMirror.h"

namespace {

// Copies a simulated farm into a real PostgreSQL server, reads it back through the direct database
// functions and compares the result with the farm's own state or with the supervisor's answers.
// The server is shared by all tests, while each test gets its own mirror and a reset reader. The
// copy is made on request: a test that moves the farm on must mirror it again before it reads.
// Other tests edit rows by SQL, point the reader at a port where nothing listens, or let the farm
// program do the mirroring from its own process.
const QString zavPassword = QStringLiteral("zav-read-5521");

// Two tallies are compared by their streamed bytes, which covers every field the stream operator
// writes in one check.
QByteArray bytesOf(const type::VornStatusTally& tally) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << tally;
    return bytes;
}

class FarmDatabaseTest : public ClientFarmTest {
protected:
    void SetUp() override {
        ClientFarmTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(pg().running()) << pg().error().toStdString();
        // Static, so the schema is loaded and the password set once per process, by the first test
        // that gets here. A failure is remembered too: each later test then stops at the assertion
        // below.
        static const bool loaded =
            pg().sqlFile(vntest::qBuiltPath(VN_SQL_DIR "/vorn.sql")) &&
            pg().sql(QStringLiteral("alter role zav password '%1'").arg(zavPassword));
        ASSERT_TRUE(loaded) << pg().error().toStdString();
        util::db::FarmDatabaseConnection c = connection();
        // Points the process-wide reader at this server, so the util functions called by the tests
        // need no connection argument.
        util::db::VornDB::resetForTesting(&c);
        mirror = std::make_unique<FarmDbMirror>(mirrorUrl().toStdString());
        mirrorFarm();
    }
    void TearDown() override {
        util::db::VornDB::resetForTesting(nullptr);
        // The mirror is let go before the base class takes the farm down.
        mirror.reset();
        ClientFarmTest::TearDown();
    }
    static vntest::PostgresServer& pg() { return vntest::PostgresServer::shared(); }
    // The mirror writes as postgres, while the reader is given the password of the zav role, so
    // reading is tested apart from the role that fills the tables.
    static QString mirrorUrl() {
        return QStringLiteral("postgresql://postgres@127.0.0.1:%1/zav").arg(pg().port());
    }
    util::db::FarmDatabaseConnection connection() const {
        util::db::FarmDatabaseConnection c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = pg().port();
        c.password = zavPassword;
        // Short pauses keep the tests of failed connections quick; the defaults are 1000 and 5000
        // ms.
        c.retryPauseMs = 10;
        c.openRetryPauseMs = 10;
        return c;
    }
    void mirrorFarm() {
        // Held for the whole copy, so the tables show the farm at one moment and not halfway
        // through a change.
        auto lock = sim().lock();
        ASSERT_TRUE(mirror->mirror(sim().state())) << mirror->error();
    }
    std::unique_ptr<FarmDbMirror> mirror;
};

TEST_F(FarmDatabaseTest, AllJobIdsAndWorkerNamesReplaceTheCallersList) {
    QList<int> expectedIds;
    QStringList expectedNames;
    {
        // The inner block gives the lock back before the database is read.
        auto lock = sim().lock();
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            expectedIds.append(sim().state().jobs().get(i)->id());
        }
        for (int i = 0; i < sim().state().hosts().length(); ++i) {
            expectedNames.append(QString::fromUtf8(sim().state().hosts().get(i)->name().value()));
        }
    }
    // The functions return ids and names in ascending order, and the comparison below is by
    // position.
    std::sort(expectedIds.begin(), expectedIds.end());
    expectedNames.sort();
    // Filled beforehand to show that a read replaces the list and does not append to it.
    QList<int> ids{1, 2, 3};
    ASSERT_TRUE(util::getCurrentJobIdList(ids));
    EXPECT_EQ(ids, expectedIds);
    QStringList names{QStringLiteral("stale")};
    ASSERT_TRUE(util::getCurrentWorkerNameList(names));
    EXPECT_EQ(names, expectedNames);
}

TEST_F(FarmDatabaseTest, JobsAndWorkersAreTheRecordsTheSupervisorQueriesGive) {
    // The copy made in SetUp is older than this tick, so the farm is mirrored again; otherwise the
    // database would still show the state before it.
    sim().tick(300);  // some work started and done
    mirrorFarm();
    // Labels are taken from the farm's own state, because the supervisor's records cannot serve as
    // the expected value for them.
    QMap<int, QString> labels;
    {
        auto lock = sim().lock();
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            const VnJob* job = sim().state().jobs().get(i);
            labels.insert(job->id(), QString::fromUtf8(job->label().value()));
        }
    }
    const auto fromSupervisor = util::util::doVnjobinfo(VnQuery());
    util::VornJobList fromDatabase;
    // -1 is below every farm time, so "changed after" takes in all rows, even those whose time is
    // 0.
    ASSERT_TRUE(util::jobsFromDBSince(-1, fromDatabase));
    // With equal sizes, finding each supervisor job by id below also shows that the database gave
    // no extra ones.
    ASSERT_EQ(fromDatabase.size(), fromSupervisor->size());
    ASSERT_FALSE(fromDatabase.isEmpty());
    for (const auto& a : *fromSupervisor) {
        SCOPED_TRACE(a->id);
        // Jobs are matched by id, so the order of the two lists does not matter here.
        const auto found = std::find_if(fromDatabase.begin(), fromDatabase.end(),
                                        [&a](const auto& b) { return b->id == a->id; });
        // Has to stop the test: the next line dereferences the iterator.
        ASSERT_NE(found, fromDatabase.end());
        const type::VornJob& b = **found;
        EXPECT_EQ(b.pgrp, a->pgrp);
        EXPECT_EQ(b.priority, a->priority);
        EXPECT_EQ(b.cpus, a->cpus);
        EXPECT_EQ(b.maxCpus, a->maxCpus);
        EXPECT_EQ(b.todo, a->todo);
        EXPECT_EQ(b.status, a->status);
        EXPECT_EQ(b.user, a->user);
        EXPECT_EQ(b.name, a->name);
        EXPECT_EQ(b.cluster, a->cluster);
        EXPECT_EQ(b.restrictions, a->restrictions);
        EXPECT_EQ(b.requirements, a->requirements);
        EXPECT_EQ(b.prototype, a->prototype);
        EXPECT_EQ(b.dependency, a->dependency);
        EXPECT_EQ(b.show, a->show);
        EXPECT_EQ(b.shot, a->shot);
        EXPECT_EQ(b.sequence, a->sequence);
        EXPECT_EQ(b.client, a->client);
        EXPECT_EQ(b.department, a->department);
        EXPECT_EQ(b.custom1, a->custom1);
        EXPECT_EQ(b.custom5, a->custom5);
        EXPECT_EQ(b.reservations, a->reservations);
        EXPECT_EQ(b.hosts, a->hosts);
        EXPECT_EQ(b.omitHosts, a->omitHosts);
        EXPECT_EQ(b.groups, a->groups);
        EXPECT_EQ(b.omitGroups, a->omitGroups);
        // The label is the database's alone.
        EXPECT_FALSE(b.label.isEmpty());
        EXPECT_EQ(b.label, labels.value(b.id));
        EXPECT_EQ(b.lastUpdate, a->lastUpdate);
        EXPECT_EQ(b.timeSubmit, a->timeSubmit);
        EXPECT_EQ(b.timeStart, a->timeStart);
        EXPECT_EQ(b.timeComplete, a->timeComplete);
        EXPECT_EQ(b.eta, a->eta);
        EXPECT_EQ(bytesOf(b.todoTally), bytesOf(a->todoTally));
        // The supervisor's reason loses a trailing dot, the database's keeps it.
        EXPECT_TRUE(b.reason == a->reason || b.reason == a->reason + QLatin1Char('.'));
        // The list read leaves the cpus tally at its default, and below it the subjobs and agenda
        // empty.
        EXPECT_EQ(bytesOf(b.cpusTally), bytesOf(type::VornStatusTally()));
        EXPECT_TRUE(b.subJobs.isEmpty() && b.agenda.isEmpty());
    }

    const auto workersFromSupervisor = util::util::doVnhostinfo(VnQuery());
    util::VornWorkerList workers;
    ASSERT_TRUE(util::workersFromDBSince(-1, workers));
    ASSERT_EQ(workers.size(), workersFromSupervisor->size());
    // Unlike the jobs, workers are compared by position, so both sources must give them in the
    // same order.
    for (int i = 0; i < workers.size(); ++i) {
        const type::VornWorker& a = *workersFromSupervisor->at(i);
        const type::VornWorker& b = *workers.at(i);
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.address, a.address);
        EXPECT_EQ(b.macAddress, a.macAddress);
        EXPECT_EQ(b.state, a.state);
        EXPECT_EQ(b.flags, a.flags);
        EXPECT_EQ(b.resources, a.resources);
        EXPECT_EQ(b.properties, a.properties);
        EXPECT_EQ(b.slot, a.slot);
        EXPECT_EQ(b.processors, a.processors);
        EXPECT_EQ(b.memory, a.memory);
        EXPECT_EQ(b.os, a.os);
        EXPECT_EQ(b.version, a.version);
        EXPECT_EQ(b.majorVersion, a.majorVersion);
        EXPECT_EQ(b.cluster, a.cluster);
        EXPECT_EQ(b.groups, a.groups);
        EXPECT_EQ(b.jobTypes, a.jobTypes);
        EXPECT_EQ(b.reason, a.reason);
        EXPECT_EQ(b.statistics, a.statistics);
        EXPECT_EQ(b.lastUpdate, a.lastUpdate);
        EXPECT_TRUE(b.subJobs.isEmpty());
    }
}

TEST_F(FarmDatabaseTest, OnlyRowsChangedAfterTheGivenTimeAreRead) {
    int before = 0;
    {
        auto lock = sim().lock();
        // The farm's own clock, read before the tick, is the dividing line for what counts as
        // changed.
        before = sim().state().clock();
    }
    sim().tick(600);
    mirrorFarm();
    QList<int> changed;
    {
        auto lock = sim().lock();
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            const VnJob* job = sim().state().jobs().get(i);
            // Strictly greater, like the read itself: a job last updated exactly at this time is
            // left out on both sides.
            if (job->lastupdate().value() > before) {
                changed.append(job->id());
            }
        }
    }
    // Starts with an empty record, which would show up as an extra id if the read did not clear
    // the list.
    util::VornJobList jobs{std::make_shared<type::VornJob>()};
    ASSERT_TRUE(util::jobsFromDBSince(before, jobs));
    QList<int> read;
    for (const auto& job : jobs) {
        read.append(job->id);
    }
    // Only the expected ids are sorted, so the comparison also pins that the read gives jobs by
    // ascending id.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(read, changed);
    // Without this, two empty lists would pass the comparison above.
    EXPECT_FALSE(read.isEmpty());
    // Finding no rows is still a success, and it empties the list that held the jobs of the read
    // before.
    ASSERT_TRUE(util::jobsFromDBSince(2000000000, jobs));
    EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(FarmDatabaseTest, FarmTimeZeroAndReasonsReadAsTheirRules) {
    // The job with the lowest id is changed because it is the one jobs.first() returns; the
    // workers are all changed, so any of them will do.
    ASSERT_TRUE(pg().sql(QStringLiteral(
        "update vorn.job set timestart = 0, reason = 'waiting.' where id = (select min(id) from "
        "vorn.job); update vorn.host set lastupdate = 0, reason = 'down for repair.'")));
    util::VornJobList jobs;
    ASSERT_TRUE(util::jobsFromDBSince(-1, jobs));
    ASSERT_FALSE(jobs.isEmpty());
    // A start time of 0 means not started and reads as "--", not as a date.
    EXPECT_EQ(jobs.first()->timeStart, QVariant(QStringLiteral("--")));
    EXPECT_EQ(jobs.first()->reason, QStringLiteral("waiting."));
    util::VornWorkerList workers;
    ASSERT_TRUE(util::workersFromDBSince(-1, workers));
    ASSERT_FALSE(workers.isEmpty());
    // Farm time does not count from 1970: 0 is 05:00 UTC on 1 January 2000. Converting to UTC
    // keeps the check independent of the machine's time zone.
    EXPECT_EQ(workers.first()->lastUpdate.toUTC(),
              QDateTime(QDate(2000, 1, 1), QTime(5, 0), Qt::UTC));
    // A worker's reason loses its trailing dot, while the job's reason above keeps it.
    EXPECT_EQ(workers.first()->reason, QStringLiteral("down for repair"));
}

// At namespace scope because Qt takes the message handler as a plain function pointer, which
// cannot carry captured state.
QStringList debugLines;
void keepDebugLine(QtMsgType, const QMessageLogContext&, const QString& text) {
    debugLines.append(text);
}

TEST_F(FarmDatabaseTest, AFailedOpeningPausesFiveSecondsAndSaysSo) {
    // The defaults are checked on a fresh object, since connection() replaces both pauses.
    const util::db::FarmDatabaseConnection defaults;
    EXPECT_EQ(defaults.openRetryPauseMs, 5000);
    EXPECT_EQ(defaults.retryPauseMs, 1000);

    util::db::FarmDatabaseConnection c = connection();
    c.port = 1;  // nothing listens there
    // Two attempts have one pause between them: at least 1000 ms go by, and two lines are written,
    // one for the retry and one for giving up.
    c.openAttempts = 2;
    c.openRetryPauseMs = 1000;
    util::db::VornDB::resetForTesting(&c);
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepDebugLine);
    QElapsedTimer clock;
    clock.start();
    QList<int> ids;
    const bool ok = util::getCurrentJobIdList(ids);
    const qint64 elapsed = clock.elapsed();
    // The previous handler is put back before any check, so a failing assertion cannot leave this
    // one installed for the tests that follow.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(ok);
    EXPECT_GE(elapsed, 1000);
    // Guards the at() calls below, and shows that nothing else was written during the attempts.
    ASSERT_EQ(debugLines.size(), 2) << debugLines.join('\n').toStdString();
    EXPECT_TRUE(
        debugLines.at(0).startsWith("Could not connect to Vorn database, trying again in 1 second"))
        << debugLines.at(0).toStdString();
    EXPECT_TRUE(debugLines.at(1).startsWith("Could not connect to Vorn database; giving up"));
    // No password in what is written.
    EXPECT_FALSE(debugLines.join(' ').contains(zavPassword));
}

TEST_F(FarmDatabaseTest, AMissingDatabaseIsTriedABoundedNumberOfTimesOffTheCallersThread) {
    util::db::FarmDatabaseConnection c = connection();
    c.port = 1;  // nothing listens there
    // The pause stays at the 10 ms of connection(), so three attempts fit well within the time
    // checked below.
    c.openAttempts = 3;
    util::db::VornDB::resetForTesting(&c);
    QElapsedTimer clock;
    clock.start();
    QList<int> ids{7};
    EXPECT_FALSE(util::getCurrentJobIdList(ids));
    // A failed read empties the list too, so the caller is not left with the old 7 as if it were
    // current.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(util::db::VornDB::me()->openAttemptsMade(), 3);
    EXPECT_LT(clock.elapsed(), 10000);

    // Asked without waiting: the answer arrives on this thread, later.
    bool answered = false;
    // Starts as true and turns false only when the callback reports failure with an empty list, so
    // the last check needs both.
    bool okSeen = true;
    QObject context;
    util::db::VornDB::me()->requestJobsSince(0, &context,
                                             [&](bool ok, const util::VornJobList& jobs) {
                                                 answered = true;
                                                 okSeen = ok || !jobs.isEmpty();
                                             });
    // Checked before the event loop has run: the request must return without calling back from
    // inside itself.
    EXPECT_FALSE(answered);
    vntest::spinUntil([&] { return answered; }, 10000);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(okSeen);

    // A context that is gone gets nothing.
    bool late = false;
    {
        // Destroyed at the end of this block, before the event loop turns, so the answer finds its
        // context gone.
        QObject shortLived;
        util::db::VornDB::me()->requestWorkersSince(
            0, &shortLived, [&](bool, const util::VornWorkerList&) { late = true; });
    }
    // No callback is expected, so there is no condition to wait for; a fixed time far above the 10
    // ms pauses gives a wrong one the chance to arrive.
    vntest::spinFor(300);
    EXPECT_FALSE(late);
}

TEST_F(FarmDatabaseTest, TheFarmProgramMirrorsItsLivingFarmWithFarmDb) {
    // Removes the rows copied in SetUp, so the 7 jobs and 3 workers counted below can only come
    // from the program.
    ASSERT_TRUE(pg().sql(QStringLiteral("delete from vorn.job; delete from vorn.host")));
    QTemporaryDir folder;
    const QString ports = folder.filePath(QStringLiteral("ports"));
    QProcess farm;
    // Joins error output to normal output, so the message of a failed count shows everything the
    // program wrote.
    farm.setProcessChannelMode(QProcess::MergedChannels);
    farm.start(
        vntest::qBuiltPath(FARMSIM_BINARY),
        {QStringLiteral("--proxy-port"), QStringLiteral("-1"), QStringLiteral("--supervisor-port"),
         QStringLiteral("0"), QStringLiteral("--sub-port"), QStringLiteral("-1"),
         QStringLiteral("--worker-port"), QStringLiteral("0"), QStringLiteral("--jobs"),
         QStringLiteral("7"), QStringLiteral("--workers"), QStringLiteral("3"),
         QStringLiteral("--run-for"), QStringLiteral("60"), QStringLiteral("--ports-file"), ports,
         QStringLiteral("--farm-db"), mirrorUrl()});
    ASSERT_TRUE(farm.waitForStarted(5000));
    QList<int> ids;
    QStringList names;
    const QDeadlineTimer deadline(20000);
    // The program fills the tables some time after it starts, so both counts are polled until they
    // fit or 20 seconds are over. Each read replaces its list, so the sizes are those of the
    // latest round.
    while (!deadline.hasExpired() && (ids.size() != 7 || names.size() != 3)) {
        util::getCurrentJobIdList(ids);
        util::getCurrentWorkerNameList(names);
        QThread::msleep(100);
    }
    // Stopped before the checks, so a failed one does not leave the process running. The rows stay
    // in the database and can still be read below.
    farm.terminate();
    farm.waitForFinished(5000);
    EXPECT_EQ(ids.size(), 7) << farm.readAll().toStdString();
    EXPECT_EQ(names.size(), 3);
    util::VornWorkerList workers;
    ASSERT_TRUE(util::workersFromDBSince(-1, workers));
    ASSERT_EQ(workers.size(), 3);
    EXPECT_EQ(workers.first()->name, QStringLiteral("render01"));
}

}  // namespace
