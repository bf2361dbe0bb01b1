// The job and worker list rows every feed makes: keys, kinds and columns.
#include <gtest/gtest.h>

#include "farm/ListRows.h"

namespace {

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
        job->todoTally.running = 2;
        const type::VornItemData row = util::jobItemData(job);
        EXPECT_EQ(row.kind, type::VornItemData::kJob);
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

}  // namespace
