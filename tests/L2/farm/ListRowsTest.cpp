// The job and worker list rows every feed makes: keys, kinds and columns.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <vector>

#include "farm/ConversionThreads.h"
#include "farm/ListRows.h"

namespace {

// Builds job and worker records by hand, turns them into list rows and compares each row's kind,
// key and columns with what the lists should show. The first two tests pin the cells of single
// records. The last one uses those single-record functions as the yardstick for the list function:
// it makes the expected map one job at a time and asks for the same map from the whole list. It
// depends on the first test for the content of a cell, and itself looks at order, repeats, nulls
// and division into parts.
TEST(ListRows, JobColumns) {
    struct Case {
        int total;
        int complete;
        int todo;
        const char* progress;
    };
    for (const Case& c : {Case{0, 0, 0, "100%"}, Case{-1, 3, 10, "100%"}, Case{10, 4, 10, "40%"},
                          Case{3, 2, 3, "66%"}, Case{5, 5, 5, "100%"}, Case{100, 29, 100, "29%"},
                          Case{100, 57, 100, "57%"}}) {
        auto job = std::make_shared<type::VornJob>();
        job->id = 1042;
        job->status = QStringLiteral("running");
        job->name = QStringLiteral("comp");
        job->priority = 7;
        job->user = QStringLiteral("ann");
        job->eta = QStringLiteral("--");
        job->timeSubmit = QDateTime::fromSecsSinceEpoch(1767225600);
        job->timeStart = QStringLiteral("--");
        job->timeComplete = QDateTime::fromSecsSinceEpoch(1767229200);
        job->cpus = 4;
        job->todo = c.todo;
        job->todoTally.total = c.total;
        job->todoTally.complete = c.complete;
        // Running 2 with cpus 4 is what the last column shows as "2/4".
        job->todoTally.running = 2;
        const type::VornItemData row = util::jobItemData(job);
        EXPECT_EQ(row.kind, type::VornItemData::kJob);
        // Compares pointers: the row must hold this very record, not a copy of it.
        EXPECT_EQ(row.element, job);
        EXPECT_EQ(util::jobItemKey(*job), QVariant(1042));
        ASSERT_EQ(row.values.size(), 12);
        EXPECT_EQ(row.values.value(0), QVariant(1042));
        EXPECT_EQ(row.values.value(1).toString(), QString::fromLatin1(c.progress));
        EXPECT_EQ(row.values.value(2).toString(), "running");
        EXPECT_EQ(row.values.value(3).toString(), "comp");
        EXPECT_EQ(row.values.value(4), QVariant(7));
        EXPECT_EQ(row.values.value(5).toString(), "ann");
        EXPECT_EQ(row.values.value(6), job->eta);
        EXPECT_EQ(row.values.value(7), QVariant(job->timeSubmit));
        EXPECT_EQ(row.values.value(8), job->timeStart);
        // This column reads "--" although timeComplete holds a real time; timeStart is still "--"
        // here.
        EXPECT_EQ(row.values.value(9).toString(), "--");
        EXPECT_EQ(row.values.value(10), job->timeComplete);
        EXPECT_EQ(row.values.value(11).toString(), "2/4");
    }
}

TEST(ListRows, WorkerColumns) {
    auto worker = std::make_shared<type::VornWorker>();
    worker->name = QStringLiteral("Render01");
    worker->state = QStringLiteral("idle");
    worker->slot = QStringLiteral("0/8");
    // Used and total memory share one column, so twelve fields are set but eleven columns
    // expected.
    worker->memoryUsed = 1024;
    worker->memory = 32768;
    worker->os = QStringLiteral("linux");
    worker->cluster = QStringLiteral("/");
    worker->groups = QStringLiteral("gpu,fast");
    worker->version = QStringLiteral("7.5-0");
    worker->runningJobs = QStringLiteral("1000.1");
    worker->address = QStringLiteral("127.0.1.1");
    worker->macAddress = QStringLiteral("02:00:00:00:00:01");
    const type::VornItemData row = util::workerItemData(worker);
    EXPECT_EQ(row.kind, type::VornItemData::kWorker);
    EXPECT_EQ(util::workerItemKey(*worker), QVariant(QStringLiteral("Render01")));
    // The order here is the column order; moving a column in the conversion means moving it here
    // too.
    const QStringList expected = {
        "Render01", "idle",   "0/8",       "1024/32768",       "linux", "/", "gpu,fast",
        "7.5-0",    "1000.1", "127.0.1.1", "02:00:00:00:00:01"};
    ASSERT_EQ(row.values.size(), expected.size());
    for (int column = 0; column < expected.size(); ++column) {
        EXPECT_EQ(row.values.value(column).toString(), expected[column]) << column;
    }
    // No record: no columns, the kind still set.
    EXPECT_TRUE(util::workerItemData(nullptr).values.isEmpty());
    EXPECT_EQ(util::workerItemData(nullptr).kind, type::VornItemData::kWorker);
}

// The rows of a list of jobs, made in parts on the conversion threads when
// the list is long, are the rows of each job made one after the other: the
// same keys, cells and records, the later of two records of one id kept, no
// row for a null record, whatever the order the farm sent them in.
TEST(ListRows, RowsOfAListAreThoseOfEachJob) {
    // Sizes are derived from the real part size, so 3 * kParts + 17 stays more than three parts'
    // worth, with an uneven rest, if that constant changes.
    constexpr int kParts = static_cast<int>(farm::kConversionPartRecords);
    struct Case {
        const char* what;
        int jobs;
        bool shuffled;
        int repeatEvery;  // every n-th record repeats an earlier id (0: none)
        int nullEvery;    // every n-th record is null (0: none)
    };
    const Case cases[] = {
        {"none", 0, false, 0, 0},
        {"one part", 40, false, 0, 0},
        {"one part, shuffled, repeats, nulls", 500, true, 7, 11},
        {"several parts, by id", 3 * kParts + 17, false, 0, 0},
        {"several parts, shuffled, repeats, nulls", 3 * kParts + 17, true, 5, 13},
    };
    const QStringList statuses{"running", "pending", "complete", "failed"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixed seed, taken anew for each case, gives the same ids, priorities and order on
        // every run.
        QRandomGenerator random(20261225);
        QVector<std::shared_ptr<type::VornJob>> jobs;
        for (int i = 0; i < c.jobs; ++i) {
            // The null check comes first, so an index that fits both rules is null: with 7 and 11,
            // that is i = 76.
            if (c.nullEvery > 0 && i % c.nullEvery == c.nullEvery - 1) {
                jobs.append(nullptr);
                continue;
            }
            auto job = std::make_shared<type::VornJob>();
            const bool repeat = c.repeatEvery > 0 && i % c.repeatEvery == c.repeatEvery - 1;
            // The first repeat falls at i = repeatEvery - 1, that is 6 or 4, so bounded() is not
            // asked for a number below 0. At i = 6 it draws 0 to 5, an id from 1000 to 1005. The
            // drawn index may have been a null, so a repeat does not have to collide.
            job->id = repeat ? 1000 + static_cast<int>(random.bounded(i)) : 1000 + i;
            job->name = QStringLiteral("shot%1_v%2").arg(i % 97).arg(i);
            job->status = statuses.at(i % statuses.size());
            job->priority = static_cast<int>(random.bounded(1000));
            job->todo = 10;
            job->todoTally.total = 10;
            job->todoTally.complete = i % 11;
            jobs.append(job);
        }
        if (c.shuffled) {
            // Shuffled before the expected map is made, so "later" means later in the shuffled
            // list for both sides.
            std::shuffle(jobs.begin(), jobs.end(), random);
        }
        QMap<QVariant, type::VornItemData> want;
        for (const auto& job : jobs) {
            if (job) {
                // insert() replaces the value of a key already there, which is what keeps the
                // later of two records.
                want.insert(util::jobItemKey(*job), util::jobItemData(job));
            }
        }
        const QMap<QVariant, type::VornItemData> rows = util::jobRows(jobs);
        // Must hold before the loop: value() gives a default row for a missing key, which would
        // hide the real cause.
        ASSERT_EQ(rows.keys(), want.keys());
        for (auto it = want.cbegin(); it != want.cend(); ++it) {
            const type::VornItemData& row = rows.value(it.key());
            // Two records of one id differ as pointers, so this tells which of them was kept.
            ASSERT_EQ(row.element, it.value().element) << it.key().toInt();
            ASSERT_EQ(row.values, it.value().values) << it.key().toInt();
            ASSERT_EQ(row.kind, type::VornItemData::kJob);
        }
    }
}

}  // namespace
