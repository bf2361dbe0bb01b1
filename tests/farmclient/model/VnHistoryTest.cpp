/*
 * Tests history records in their two forms: as packed or XML records, and as tab-separated lines
 * in log files. The first test compares a record with bytes written out by hand. The file tests
 * use a fixture that fixes the time zone and the clock and prepares a log directory, because each
 * line carries the current time. They build lines with VnHistory::data(), save them with VnFile
 * and read them back with the query functions, which add to the list they are given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "../core/ScratchDir.h"
#include "ModelTestUtil.h"
#include "core/VnFile.h"
#include "model/VnHistory.h"
#include "model/VnHistoryList.h"
#include "model/VnLog.h"

using model_test::Bytes;

namespace {

// The time that fakeClock() reports. VnTime takes the clock as a function, so the value has to
// live outside the fixture.
std::time_t g_now = 0;
std::time_t fakeClock() {
    return g_now;
}

TEST(VnHistoryStream, GoldenBytesAndXml) {
    VnHistory h;
    h.jobid(7);
    h.subid(2);
    h.stamp(VnTime(4242));
    h.comment(VnString("removed (by admin)"));
    h.workid(VnString("f10"));
    // The stamp has id 4 but is written before the comment with id 3: the order on the wire is the
    // record's own, not that of the ids.
    const std::string expected = Bytes()
                                     .header()
                                     .i32(1, 7)
                                     .i32(2, 2)
                                     .obj(4, 33, Bytes().i32(1, 4242))
                                     .s(3, "removed (by admin)")
                                     .s(5, "f10")
                                     .str();
    EXPECT_EQ(model_test::packed(h), expected);
    VnHistory back;
    ASSERT_TRUE(model_test::unpacks(back, expected));
    EXPECT_EQ(back.jobid(), 7);
    EXPECT_EQ(back.subid(), 2);
    EXPECT_EQ(back.stamp().value(), 4242);
    EXPECT_EQ(back.comment().str(), "removed (by admin)");
    EXPECT_EQ(back.workid().str(), "f10");
    EXPECT_EQ(h.type(), 34);
    EXPECT_EQ(h.typeXML().str(), "history");
    EXPECT_EQ(model_test::xmlElementOrder(h), "job_id,sub_id,stamp,comment,work_id");
    VnHistory xml;
    ASSERT_TRUE(model_test::xmlRoundTrip(h, xml));
    EXPECT_EQ(xml.stamp().value(), 4242);
    EXPECT_EQ(xml.workid().str(), "f10");

    // Ids that were never set read as -1, not 0.
    VnHistory blank;
    EXPECT_EQ(blank.jobid(), -1);
    EXPECT_EQ(blank.subid(), -1);
    VnHistoryList list;
    list.push(new VnHistory(h));
    EXPECT_EQ(list.type(), 35);
    EXPECT_EQ(list.typeXML().str(), "history_list");
    VnHistoryList listBack;
    ASSERT_TRUE(model_test::unpacks(listBack, model_test::packed(list)));
    ASSERT_EQ(listBack.length(), 1);
    EXPECT_EQ(listBack.get(0)->comment().str(), "removed (by admin)");
}

class VnHistoryFile : public ::testing::Test {
protected:
    // The zone is set first because the lines contain the time as readable text. With the clock at
    // kEpoch + 700000000, a new stamp has the value 700000000.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        VnTime::setAsReference();
        VnTime::clock(fakeClock);
        g_now = static_cast<std::time_t>(VnTime::kEpoch + 700000000);
        root_ = VnString(dir_.path().c_str());
        // The directory has to exist before a test saves the log file of job 7 in it.
        VnLog::jobbuilddir(root_, 7);
        file_ = VnLog::joblogfile(root_, 7, 8);
    }
    // The clock is shared by the whole process, so the fake one must not stay behind for later
    // tests.
    void TearDown() override { VnTime::clock(nullptr); }
    ScratchDir dir_;
    VnString root_;
    VnString file_;
};

// The type of the second argument picks the kind of line: a number makes a subjob line, a text
// before the two message texts makes a work line, and without either it is a job line with -1 as
// the id.
TEST_F(VnHistoryFile, LinesHaveTheTableLayout) {
    const std::string job = VnHistory::data(7, VnString("removed"), VnString("by admin")).str();
    const std::string text = VnTime(700000000).ascii().str();
    EXPECT_EQ(job, "[" + text + "]\t700000000\tjob\t7\t-1\tremoved (by admin)\n");
    EXPECT_EQ(VnHistory::data(7, 3, VnString("done"), VnString("ok")).str(),
              "[" + text + "]\t700000000\tsubjob\t7\t3\tdone (ok)\n");
    EXPECT_EQ(VnHistory::data(7, VnString("10"), VnString("failed"), VnString("exit 1")).str(),
              "[" + text + "]\t700000000\twork\t7\t10\tfailed (exit 1)\n");
}

TEST_F(VnHistoryFile, ReadersTakeTheirLines) {
    VnString all = VnHistory::data(7, VnString("removed"), VnString("by admin"));
    // A blank line, which the reader has to skip: five lines and the malformed one's missing line
    // end still give four records.
    all += "\n";
    all += VnHistory::data(7, VnString("10"), VnString("failed"), VnString("exit 1"));
    // Subjob 10 beside work "10": the queries below must tell them apart by the kind column, as
    // the number is the same.
    all += VnHistory::data(7, 10, VnString("done"), VnString("ok"));
    all += "[x]\tmalformed";
    VnFile::save(file_, all);

    VnHistoryList list;
    VnHistory::query(root_, 7, list);
    ASSERT_EQ(list.length(), 4);
    const VnHistory* job = list.get(0);
    EXPECT_EQ(job->jobid(), 7);
    EXPECT_EQ(job->subid(), -1);
    EXPECT_EQ(job->workid().str(), "");
    EXPECT_EQ(job->comment().str(), "removed (by admin)");
    EXPECT_EQ(job->stamp().value(), 700000000);
    EXPECT_EQ(list.get(1)->workid().str(), "10");
    EXPECT_EQ(list.get(1)->subid(), -1);
    EXPECT_EQ(list.get(2)->subid(), 10);
    EXPECT_EQ(list.get(2)->workid().str(), "");
    // A malformed line still gives a record, with 0 for the job id instead of the -1 of a blank
    // one.
    const VnHistory* bad = list.get(3);
    EXPECT_EQ(bad->jobid(), 0);
    EXPECT_EQ(bad->stamp().value(), 0);
    EXPECT_EQ(bad->comment().str(), "");

    VnHistoryList work;
    VnHistory::query(root_, 7, VnString("10"), work);
    ASSERT_EQ(work.length(), 1);
    EXPECT_EQ(work.get(0)->comment().str(), "failed (exit 1)");
    EXPECT_EQ(work.get(0)->workid().str(), "10");
    VnHistoryList sub;
    VnHistory::query(root_, 7, 10, sub);
    ASSERT_EQ(sub.length(), 1);
    EXPECT_EQ(sub.get(0)->comment().str(), "done (ok)");
    EXPECT_EQ(sub.get(0)->subid(), 10);

    // Appends, and a missing file adds nothing.
    VnHistory::query(root_, 7, 10, sub);
    EXPECT_EQ(sub.length(), 2);
    VnHistoryList none;
    VnHistory::query(root_, 8, none);
    EXPECT_EQ(none.length(), 0);

    VnLog::hostbuilddir(root_, VnString("node7"));
    // A host's log holds lines in the same layout, written here with job id 0, and is found by
    // host name instead of job id.
    VnFile::save(VnLog::hostlogfile(root_, VnString("node7"), 208),
                 VnHistory::data(0, VnString("locked"), VnString("admin")));
    VnHistoryList host;
    VnHistory::queryHost(root_, VnString("node7"), host);
    ASSERT_EQ(host.length(), 1);
    EXPECT_EQ(host.get(0)->comment().str(), "locked (admin)");
}

}  // namespace
