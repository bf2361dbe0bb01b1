// The built-in job and worker grouping levels.
#include <gtest/gtest.h>

#include <QDateTime>

#include "GroupingTestSupport.h"
#include "QtPrinters.h"
#include "model/JobModelTools.h"
#include "model/WorkerModelTools.h"
#include "type/VornWorker.h"

using namespace modeltest;

namespace {

using Table = QVector<QPair<QString, model::LevelFunctions>>;

// Takes the first entry of that name. A missing name fails the test without ending it, and the
// static empty entry keeps the returned reference valid for the caller.
const model::LevelFunctions& levelNamed(const Table& table, const QString& name) {
    for (const auto& entry : table) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    ADD_FAILURE() << "no level " << name.toStdString();
    static const model::LevelFunctions none;
    return none;
}

// Keys may come from two places, the cells given here by column position and the job record, so a
// test can set the two apart and see which one a level reads.
std::shared_ptr<type::VornItem> jobNode(const std::shared_ptr<type::VornJob>& job,
                                        const QVector<QVariant>& values) {
    auto node = std::make_shared<type::VornItem>(values, nullptr);
    node->setElement(job);
    return node;
}

TEST(JobLevels, TheTableInItsOrder) {
    // The names are compared as a whole list, so adding, renaming or moving a level means changing
    // the list here too.
    const Table& table = model::tool::buildJobLevelFunctions();
    QStringList names;
    for (const auto& entry : table) {
        names.append(entry.first);
        EXPECT_TRUE(entry.second.key.python().isEmpty());
    }
    EXPECT_EQ(names,
              QStringList({"Status",       "ID",        "User",     "Cluster",      "Prototype",
                           "Client",       "Show",      "Sequence", "Shot",         "Department",
                           "Custom1",      "Custom2",   "Custom3",  "Custom4",      "Custom5",
                           "Priority",     "Hosts",     "Groups",   "Omit Hosts",   "Omit Groups",
                           "Todo",         "CPUs",      "Max CPUs", "Requirements", "Restrictions",
                           "Reservations", "Submitted", "Started",  "Completed",    "Changed",
                           "ETA"}));
    // Built once: the same table.
    EXPECT_EQ(&model::tool::buildJobLevelFunctions(), &table);
}

TEST(JobLevels, KeysOfRepresentativeJobs) {
    const Table& table = model::tool::buildJobLevelFunctions();
    auto job = std::make_shared<type::VornJob>();
    job->cluster = "";
    job->client = "";
    job->prototype = " ";
    job->shot = "sh010";
    job->priority = -5;
    job->hosts = QStringList{"a", "b"};
    job->reservations = {{"host.processors", "1"}, {"host.memory", "2"}};
    job->todo = 12;
    // The ages sit well inside their steps, so the time the test takes cannot shift them: 600
    // seconds are 10 minutes, under 30, and 7200 seconds are 2 hours, under 6.
    job->timeSubmit = QDateTime::currentDateTime().addSecs(-600);
    job->lastUpdate = QDateTime::currentDateTime().addSecs(-7200);
    // A time that is the text "--" counts as not there, and the wording differs by level: Started
    // and Completed say "Not yet", ETA says "Unknown".
    job->timeStart = QStringLiteral("--");
    job->timeComplete = QStringLiteral("--");
    job->eta = QStringLiteral("--");
    // The cells disagree with the record on purpose. Priority is 50 here and -5 in the record, the
    // cluster "/" here and empty there; the expected "-5" and "None" show that those levels read
    // the record. Status, ID and User are set only in the cells.
    const auto node = jobNode(job, {12345, "name", "running", 50, "/", "ann"});
    struct Case {
        const char* level;
        QVariant key;
    };
    // The word for an empty value belongs to the level: an empty cluster is "None", an empty
    // client "N/A". Reservations become name=value texts in name order, whatever order they were
    // given in.
    const Case cases[] = {
        {"Status", "running"},
        {"ID", "12000-12999"},
        {"User", "ann"},
        {"Cluster", "None"},
        {"Prototype", " "},  // blanks are a value
        {"Client", "N/A"},
        {"Shot", "sh010"},
        {"Custom5", "N/A"},
        {"Priority", "-5"},
        {"Hosts", QStringList({"a", "b"})},
        {"Groups", "None"},
        {"Todo", "12"},
        {"CPUs", "0"},
        {"Requirements", "N/A"},
        {"Reservations", QStringList({"host.memory=2", "host.processors=1"})},
        {"Submitted", "< 30 minutes ago"},
        {"Started", "Not yet"},
        {"Completed", "Not yet"},
        {"Changed", "< 6 hours ago"},
        {"ETA", "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelNamed(table, c.level).key.run(node), c.key) << c.level;
    }
    struct Range {
        int id;
        const char* key;
    };
    // Ids fall into blocks of a thousand: 999 is the last of 0-999, 1000 opens the next, and 12345
    // / 1000 is 12, hence 12000-12999.
    for (const Range& r : {Range{0, "0-999"}, Range{999, "0-999"}, Range{1000, "1000-1999"},
                           Range{12345, "12000-12999"}}) {
        EXPECT_EQ(levelNamed(table, "ID").key.run(jobNode(job, {r.id})), QVariant(r.key)) << r.id;
    }
    // Beyond the row's columns: an invalid key, and the first range.
    EXPECT_FALSE(levelNamed(table, "Status").key.run(jobNode(job, {})).isValid());
}

TEST(JobLevels, OrderFunctions) {
    const Table& table = model::tool::buildJobLevelFunctions();
    EXPECT_EQ(levelNamed(table, "ID").order({"0-999", "12000-12999", "11000-11999"}),
              QList<QVariant>({"12000-12999", "11000-11999", "0-999"}));
    // These keys are texts but are ordered as numbers, largest first; as plain texts "2" would
    // come before "100" in a descending order.
    EXPECT_EQ(levelNamed(table, "Todo").order({"2", "100", "10"}),
              QList<QVariant>({"100", "10", "2"}));
    // Priority leaves the keys in the order it receives them.
    EXPECT_EQ(levelNamed(table, "Priority").order({"2", "100", "10"}),
              QList<QVariant>({"2", "100", "10"}));
    EXPECT_EQ(levelNamed(table, "Started").order({"< 1 day ago", "Not yet", "< 1 hour ago"}),
              QList<QVariant>({"Not yet", "< 1 hour ago", "< 1 day ago"}));
}

TEST(JobLevels, AJobWithTwoHostsStandsUnderBoth) {
    ModelPair pair;
    auto one = jobRow(JobFields{1});
    auto two = jobRow(JobFields{2});
    // The row shares its record through a pointer, so the hosts have to be set before the reload
    // hands the rows to the models.
    std::static_pointer_cast<type::VornJob>(one.element)->hosts = QStringList{"a", "b"};
    pair.reload(batch({one, two}));
    pair.grouping.resetLevels();
    const auto& hosts = levelNamed(model::tool::buildJobLevelFunctions(), "Hosts");
    pair.grouping.addLevel(hosts.key, hosts.order);
    pair.grouping.build();
    // Job 1 is counted once under each of its hosts, so the group counts add up to 3 for two jobs.
    // Job 2 has no hosts and stands under "None".
    EXPECT_EQ(pair.text(), "a (1){1} b (1){1} None (1){2}");
}

TEST(WorkerLevels, TheTableInItsOrder) {
    const Table& table = model::tool::buildWorkerLevelFunctions();
    QStringList names;
    for (const auto& entry : table) {
        names.append(entry.first);
    }
    EXPECT_EQ(names, QStringList({"State",
                                  "Cluster",
                                  "Groups",
                                  "OS",
                                  "Kernel Version",
                                  "Memory (GB)",
                                  "CPUs",
                                  "Cores",
                                  "Architecture",
                                  "Processor Make",
                                  "Processor Model",
                                  "Processor Speed",
                                  "Vorn Build",
                                  "Vorn Class",
                                  "Vorn Version",
                                  "Proxy Mode",
                                  "Worker Mode",
                                  "Description",
                                  "Job Types",
                                  "Restrictions",
                                  "Slots",
                                  "Locks",
                                  "Reason",
                                  "Statistics",
                                  "Flags",
                                  "Version",
                                  "Patch Version",
                                  "Major Version",
                                  "Minor Version",
                                  "Point Version",
                                  "Changed"}));
    // Comparing addresses shows that the worker table, like the job table, is built once and the
    // same one is handed out again.
    EXPECT_EQ(&model::tool::buildWorkerLevelFunctions(), &table);
}

TEST(WorkerLevels, KeysOfARepresentativeWorker) {
    const Table& table = model::tool::buildWorkerLevelFunctions();
    auto worker = std::make_shared<type::VornWorker>();
    // A worker's groups are one text and give the single key "a b", unlike its job types, a list
    // that puts the worker under each entry.
    worker->groups = "a b";
    worker->memory = 15872;
    worker->cores = 8;
    // A property that is present but empty (the kernel version) and one that is absent (the
    // architecture) both give "Unknown".
    worker->properties = {{"host.cpus", "16"}, {"host.kernel_version", ""}};
    worker->jobTypes = QStringList{"maya", "nuke"};
    worker->majorVersion = 7;
    // An empty point version stays an empty key, while the unset version reads "Unknown".
    worker->pointVersion = "";
    worker->lastUpdate = QDateTime::currentDateTime().addSecs(-1000);
    // State, Slots and OS are set only in these cells, not in the record, so their keys show that
    // the cells are read.
    auto node = std::make_shared<type::VornItem>(
        QVector<QVariant>{"w1", "idle", 3, QVariant(), "linux"}, nullptr);
    node->setElement(worker);
    struct Case {
        const char* level;
        QVariant key;
    };
    const Case cases[] = {
        {"State", "idle"},
        {"Slots", "3"},
        {"OS", "linux"},
        {"Cluster", "None"},
        {"Groups", "a b"},
        {"Kernel Version", "Unknown"},
        {"CPUs", "16"},
        {"Architecture", "Unknown"},
        {"Memory (GB)", 16},
        {"Cores", "8"},
        {"Job Types", QStringList({"maya", "nuke"})},
        {"Version", "Unknown"},
        {"Locks", "None"},
        {"Major Version", 7},
        {"Point Version", ""},
        {"Changed", "< 30 minutes ago"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelNamed(table, c.level).key.run(node), c.key) << c.level;
    }
    // Megabytes are divided by 1024 and rounded to the nearest whole: 15872 is exactly 15.5 and
    // goes up to 16, 15871 lies just below and gives 15.
    for (auto pair : {std::pair<int, int>{16384, 16}, {15871, 15}, {15872, 16}, {0, 0}}) {
        EXPECT_EQ(model::tool::memoryInGigabytes(pair.first), pair.second) << pair.first;
    }
    // The direction differs by level: memory and CPUs run from large to small, major versions from
    // small to large. "Unknown" is no number and ends up after every CPU count.
    EXPECT_EQ(levelNamed(table, "Memory (GB)").order({8, 64, 16}), QList<QVariant>({64, 16, 8}));
    EXPECT_EQ(levelNamed(table, "Major Version").order({8, 6, 7}), QList<QVariant>({6, 7, 8}));
    EXPECT_EQ(levelNamed(table, "CPUs").order({"8", "Unknown", "16"}),
              QList<QVariant>({"16", "8", "Unknown"}));
}

}  // namespace
