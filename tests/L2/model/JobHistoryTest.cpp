// A job's history grouped by work item and instance, and the instances that
// ran each work item as the supervisor's comments name them.
#include <gtest/gtest.h>

#include <thread>

#include "core/VnTime.h"
#include "model/JobHistory.h"

namespace {

// Builds one history record. The tests below pin how its text reads: sub -1 names the job alone
// (42), sub 2 without a work name gives 42.2, and a work name gives 42:7 with the sub left out. A
// stamp of 0, the default, reads [None].
VnHistory* entry(int job, int sub, const char* work, const char* comment, int stamp = 0) {
    auto* h = new VnHistory();
    h->jobid(job);
    h->subid(sub);
    h->workid(VnString(work));
    h->comment(VnString(comment));
    h->stamp(VnTime(stamp));
    return h;
}

TEST(JobHistory, EmptyHistory) {
    const model::JobHistory history{VnHistoryList()};
    EXPECT_TRUE(history.jobHistory().isEmpty());
    EXPECT_TRUE(history.workNames().isEmpty());
    // An unknown work item gives a list holding -1, not an empty list, so a caller has to test for
    // -1.
    EXPECT_EQ(history.workRanOnInstanceHistory(QStringLiteral("7")), QList<int>{-1});
}

TEST(JobHistory, GroupsEntriesAndReadsTheInstancesThatRanEachWorkItem) {
    VnHistoryList list;
    list.push(entry(42, -1, "", "submitted (by user)"));
    list.push(entry(42, 0, "", "running (on render01)"));
    list.push(entry(42, 3, "7", "running subjob: 42.3 (on render01)"));
    // The comment mentions two instances, yet the list expected for work item 7 is 3 and 5: one
    // comment counts by its first mention, and 42.6 is not read.
    list.push(entry(42, 5, "7", "running subjob: 42.5 (on render02) running subjob: 42.6 "));
    list.push(entry(42, 2, "9", "running subjob: 42.3"));  // no trailing space: no instance
    list.push(entry(42, 2, "10", "complete"));
    const model::JobHistory history(list);

    EXPECT_EQ(history.jobHistory().size(), 6);
    EXPECT_EQ(history.workNames(), (QStringList{"10", "7", "9"}));  // Qt's string order
    EXPECT_EQ(history.workRanOnInstanceHistory(QStringLiteral("7")), (QList<int>{3, 5}));
    EXPECT_EQ(history.workRanOnInstanceHistory(QStringLiteral("9")), QList<int>{-1});
    // Without a name the call covers all work items, and only 7 is in it: 9 and 10 have no
    // readable instance and are left out rather than held as -1.
    EXPECT_EQ(history.workRanOnInstanceHistory().size(), 1);
    EXPECT_EQ(history.workRunByInstanceHistory(5), QStringList{"7"});
    // Entries of a work item are never filed under their instance.
    EXPECT_EQ(history.instanceHistory(0).size(), 1);
    EXPECT_EQ(history.workHistory(QStringLiteral("7")).size(), 2);

    const model::JobHistory copy = history;
    EXPECT_EQ(copy.workNames(), history.workNames());
}

TEST(JobHistory, EntryTexts) {
    VnHistoryList list;
    list.push(entry(42, -1, "", "submitted"));
    list.push(entry(42, 2, "", "started"));
    list.push(entry(42, 2, "7", "done", 100));
    const QStringList lines = model::JobHistory(list).jobHistory();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("[None]  42 - submitted"));
    EXPECT_EQ(lines[1], QStringLiteral("[None]  42.2 - started"));
    // The wording of the time is not pinned, only its brackets and that a stamp of 100 is not
    // [None].
    EXPECT_TRUE(lines[2].startsWith(QLatin1Char('[')));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("]  42:7 - done"))) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].startsWith(QStringLiteral("[None]")));
}

}  // namespace

namespace {

TEST(JobHistory, AMissingLogOffTheGuiThreadIsLoggedNotBoxed) {
    const model::JobHistory history{VnHistoryList()};
    // Filled beforehand, so that the empty result at the end proves the thread really assigned it.
    QStringList lines{QStringLiteral("not run")};
    std::thread pool(
        [&] { lines = history.instanceHistory(3) + history.workHistory(QStringLiteral("7")); });
    pool.join();  // a message box here would never return (or crash)
    EXPECT_TRUE(lines.isEmpty());
}

}  // namespace
