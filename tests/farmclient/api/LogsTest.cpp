// Logs, history and statistics end to end: the chunked read of standard
// output and error from the simulated supervisor (windows of 1024000 bytes,
// merged per instance), the local read when the log tree is visible, the
// stream read of a worker's log file, and the failure lines.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ApiFarm.h"
#include "api/VnApiLogs.h"
#include "api/VnCommand.h"
#include "core/VnDir.h"
#include "core/VnOldError.h"
#include "model/VnHistoryList.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"

namespace {

void logsErrorReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("log reader down")));
}

std::string filterValue(const VnCommand& c, const char* name) {
    for (int i = c.filters().length() - 1; i >= 0; --i) {
        const VnFilter* f = c.filters().get(i);
        if (f->name() == VnString(name) && f->fields().length() > 0) {
            return f->fields().get(0)->value().str();
        }
    }
    return "<none>";
}

// Complements filterValue, which would not notice an older duplicate in front of the one it
// returns.
int countNamed(const VnCommand& c, const char* name) {
    int n = 0;
    for (int i = 0; i < c.filters().length(); ++i) {
        n += c.filters().get(i)->name() == VnString(name) ? 1 : 0;
    }
    return n;
}

// The pointer leads into the list and is good only as long as the list is; null means that the
// instance has no record.
const VnLog* find(const VnLogList& logs, int job, int sub) {
    for (int i = 0; i < logs.length(); ++i) {
        if (logs.get(i)->jobid() == job && logs.get(i)->subid() == sub) {
            return logs.get(i);
        }
    }
    return nullptr;
}

// The tests make instance logs of a known size, read them through the client functions, and use
// the farm's count of served messages to tell how many requests a read took or whether it was
// answered locally.
class LogsTest : public ApiFarmTest {
protected:
    // The tests count on this job having exactly two instances, 0 and 1.
    static constexpr int kJob = 1003;

    // Replaces the instance logs of kJob with texts of the given sizes.
    void setLogs(size_t first, size_t second, int logtype = VnLog::kOut) {
        auto lock = sim().lock();
        FarmState& s = sim().state();
        first_ = s.log(kJob, 0, logtype) + std::string(first, 'a');
        second_ = s.log(kJob, 1, logtype) + std::string(second, 'b');
        for (size_t i = 0; i < first_.size(); i += 997)
            first_[i] = '\n';
        // The farm's logs grow by the given sizes and keep what they held before, so a size of 0
        // leaves a log as it is.
        s.appendLog(kJob, 0, logtype, std::string(first, 'a'));
        s.appendLog(kJob, 1, logtype, std::string(second, 'b'));
        // The texts are read back from the farm, so the expected values include the earlier
        // contents and are usually longer than the sizes asked for.
        first_ = s.log(kJob, 0, logtype);
        second_ = s.log(kJob, 1, logtype);
    }

    VnCommand jobCommand() {
        VnCommand c;
        c.jobids().push(new VnJobId(kJob));
        return c;
    }

    std::string first_;
    std::string second_;
};

TEST_F(LogsTest, LongLogComesInWindowsAndPosEndsAfterIt) {
    setLogs(2500000, 0);
    VnCommand c;
    c.jobids().push(new VnJobId(kJob, 0));
    VnLogList logs;
    ASSERT_TRUE(vnstdout(c, logs));
    ASSERT_EQ(logs.length(), 1);
    EXPECT_EQ(logs.get(0)->data().length(), static_cast<int>(first_.size()));
    EXPECT_TRUE(logs.get(0)->data().str() == first_);
    // The read moves the caller's "pos" filter forward, so it ends on the first byte not yet read
    // and the same command could go on from there.
    EXPECT_EQ(filterValue(c, "pos"), std::to_string(first_.size()));
    EXPECT_EQ(filterValue(c, "len"), "1024000");
    // A single filter shows that "pos" was updated between windows and not added once for each.
    EXPECT_EQ(countNamed(c, "pos"), 1);
    EXPECT_EQ(countNamed(c, "len"), 1);
    // Three windows with data, a fourth without.
    EXPECT_EQ(sim().served(104), static_cast<int>(first_.size() / 1024000) + 2);
}

TEST_F(LogsTest, InstancesAreMergedByJobAndInstance) {
    // The uneven sizes make one instance finish in the first window while the other still has
    // data, so later windows must be joined to the right record.
    setLogs(100, 1500000);
    VnCommand c = jobCommand();
    VnLogList logs;
    ASSERT_TRUE(vnstdout(c, logs));
    ASSERT_EQ(logs.length(), 2);
    const VnLog* a = find(logs, kJob, 0);
    const VnLog* b = find(logs, kJob, 1);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->data().str() == first_);
    EXPECT_TRUE(b->data().str() == second_);
    EXPECT_EQ(b->fullsize(), static_cast<long long>(second_.size()));
    // The longer log sets the number: two windows with data and one empty, shared by both
    // instances instead of three requests for each.
    EXPECT_EQ(sim().served(104), 3);
}

TEST_F(LogsTest, NegativePosReadsFromTheStartAndLenIsTheCallersWindow) {
    setLogs(0, 0, VnLog::kErr);
    {
        auto lock = sim().lock();
        sim().state().appendLog(kJob, 0, VnLog::kErr, "0123456789 errors\n");
        first_ = sim().state().log(kJob, 0, VnLog::kErr);
    }
    VnCommand c;
    c.jobids().push(new VnJobId(kJob, 0));
    // A start before the beginning must neither cut off text nor remain in the command as a second
    // "pos" filter.
    c.filters().push(new VnFilter(VnString("pos"), VnString("-10")));
    VnLogList logs;
    ASSERT_TRUE(vnstderr(c, logs));
    ASSERT_EQ(logs.length(), 1);
    EXPECT_TRUE(logs.get(0)->data().str() == first_);
    EXPECT_EQ(countNamed(c, "pos"), 1);
    EXPECT_EQ(filterValue(c, "pos"), std::to_string(first_.size()));

    // With a "len" filter the command goes once, unchanged.
    VnCommand sized;
    sized.jobids().push(new VnJobId(kJob, 0));
    sized.filters().push(new VnFilter(VnString("len"), VnString("0")));
    // The farm's count runs on from the read above, so only the difference tells how many requests
    // this call made.
    const int before = sim().served(105);
    VnLogList sizes;
    ASSERT_TRUE(vnstderr(sized, sizes));
    EXPECT_EQ(sim().served(105), before + 1);
    EXPECT_EQ(sized.filters().length(), 1);
    ASSERT_EQ(sizes.length(), 1);
    EXPECT_EQ(sizes.get(0)->data().length(), 0);
    // A window of 0 bytes brings no text but still the full size, which lets a caller learn a
    // log's length without fetching it.
    EXPECT_EQ(sizes.get(0)->fullsize(), static_cast<long long>(first_.size()));
}

TEST_F(LogsTest, FailuresOfTheLogFunctions) {
    VnCommand c = jobCommand();
    VnLogList logs;
    StdStreams io;
    io.start();
    EXPECT_FALSE(_vn_get_log(c, logs, 3));
    io.stop();
    EXPECT_EQ(io.err, "ERROR: unknown logtype: 3\n");
    // The unknown type is refused before a message is sent, so neither log request reached the
    // farm.
    EXPECT_EQ(sim().served(104) + sim().served(105), 0);

    // Error replies are not examined: the reply is no log list.
    sim().handle(104, logsErrorReply);
    sim().handle(103, logsErrorReply);
    io.start();
    EXPECT_FALSE(vnstdout(c, logs));
    VnHistoryList history;
    EXPECT_FALSE(vnhist(c, history));
    io.stop();
    // One line from vnstdout and one from vnhist, as both find something other than the list they
    // expect.
    EXPECT_EQ(io.err,
              "ERROR: list object returned invalid. - 52\n"
              "ERROR: list object returned invalid. - 52\n");
    // The text of the error reply is not recorded, so the last error still has its initial value.
    EXPECT_EQ(vnerror().integervalue(), -1);
    EXPECT_EQ(logs.length(), 0);

    // A supervisor that is gone: false, without a line of the log functions.
    farmGone();
    vnsettimeout(300);
    io.start();
    EXPECT_FALSE(vnstdout(c, logs));
    io.stop();
    EXPECT_EQ(io.err.find("unable to contact"), std::string::npos) << io.err;
}

TEST_F(LogsTest, HistoryAndStatisticsFromTheSupervisor) {
    VnCommand c = jobCommand();
    VnHistoryList history;
    ASSERT_TRUE(vnhist(c, history));
    int expected = 0;
    {
        auto lock = sim().lock();
        const VnHistoryList& all = sim().state().history();
        for (int i = 0; i < all.length(); ++i) {
            // The expected number comes from the farm's whole history, filtered here by job, so it
            // does not depend on the query under test.
            expected += all.get(i)->jobid() == kJob ? 1 : 0;
        }
    }
    EXPECT_EQ(history.length(), expected);
    EXPECT_GT(expected, 0);

    VnLogList stats;
    ASSERT_TRUE(vnstats(c, stats));
    // The command names the job without an instance, which brings one statistics record for each
    // of its two instances.
    ASSERT_EQ(stats.length(), 2);
    EXPECT_EQ(stats.get(0)->cls(), VnLog::kStats);
    EXPECT_NE(stats.get(0)->data().str().find("instance=1003.0"), std::string::npos);
}

// A farm whose log tree this machine sees.
class LocalLogsTest : public LogsTest {
protected:
    void configure(FarmSimOptions& o) override {
        // The farm writes its logs into the test's own folder, where the client code can open the
        // files directly.
        o.state.logFolder = VnString((folder() + "/logs").c_str());
    }
    void SetUp() override {
        LogsTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // here before going on.
        if (HasFatalFailure()) {
            return;
        }
        // The client's and the worker's log paths both name the farm's folder, which makes the
        // tree count as visible.
        writeSettings("client_logpath = " + folder() + "/logs\n" + "worker_logpath = " + folder() +
                      "/logs\n");
    }
};

TEST_F(LocalLogsTest, VisibleTreeIsReadWithoutTheSupervisor) {
    setLogs(300, 40);
    VnCommand c;
    c.jobids().push(new VnJobId(kJob, 1));
    VnLogList logs;
    ASSERT_TRUE(vnstdout(c, logs));
    // The correct text alone would not show where it came from; the unchanged count proves that
    // the files were read.
    EXPECT_EQ(sim().served(104), 0);
    ASSERT_EQ(logs.length(), 1);
    EXPECT_TRUE(logs.get(0)->data().str() == second_);
    EXPECT_EQ(logs.get(0)->pos(), 0);
    EXPECT_EQ(c.filters().length(), 0);  // a local read leaves the command alone

    // "USE_SUPERVISOR" sends every log request to the supervisor.
    vnsetclientlogpath(VnString("USE_SUPERVISOR"));
    VnLogList fetched;
    ASSERT_TRUE(vnstdout(c, fetched));
    EXPECT_GE(sim().served(104), 1);
    ASSERT_EQ(fetched.length(), 1);
    EXPECT_TRUE(fetched.get(0)->data().str() == second_);
}

TEST_F(LocalLogsTest, StatisticsAreReadFromTheLogTreeWithoutTheSupervisor) {
    // Each instance's statistics file follows the instance; a local read
    // gives the files' texts, instance by instance.
    sim().tick(120);
    std::string expected[2];
    {
        auto lock = sim().lock();
        VnJob* job = sim().state().findJob(kJob);
        ASSERT_NE(job, nullptr);
        ASSERT_EQ(job->subjobs().length(), 2);
        for (int i = 0; i < 2; ++i) {
            // Taken after the tick, with no further step in this test, so the files and the
            // supervisor's answer both have to match these texts.
            expected[i] = sim().state().stats(*job, *job->subjobs().get(i));
        }
    }
    VnCommand c;
    c.jobids().push(new VnJobId(kJob, 0));
    c.jobids().push(new VnJobId(kJob, 1));
    VnLogList stats;
    ASSERT_TRUE(vnstats(c, stats));
    EXPECT_EQ(sim().served(110), 0) << "read from the files";
    ASSERT_EQ(stats.length(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stats.get(i)->cls(), VnLog::kStats);
        EXPECT_EQ(stats.get(i)->data().str(), expected[i]) << i;
    }
    // The fixed beginning guards against two empty texts comparing as equal above.
    EXPECT_NE(expected[0].find("instance=1003.0\nhost=render"), std::string::npos) << expected[0];

    // The supervisor gives the same texts when asked.
    vnsetclientlogpath(VnString("USE_SUPERVISOR"));
    VnLogList fetched;
    ASSERT_TRUE(vnstats(c, fetched));
    EXPECT_EQ(sim().served(110), 1);
    ASSERT_EQ(fetched.length(), 2);
    EXPECT_EQ(fetched.get(1)->data().str(), expected[1]);

    // A job whose folder does not exist here is asked of the supervisor.
    vnsetclientlogpath(VnString());
    VnCommand elsewhere;
    // An unknown job has no folder in the tree, so the read falls back to the supervisor, which
    // answers with success and an empty list.
    elsewhere.jobids().push(new VnJobId(99999, 0));
    VnLogList none;
    ASSERT_TRUE(vnstats(elsewhere, none));
    EXPECT_EQ(sim().served(110), 2);
    EXPECT_EQ(none.length(), 0);
}

TEST_F(LocalLogsTest, StreamReadsFromAPositionOfTheWorkersLog) {
    const std::string root = folder() + "/logs";
    // The job's folder must exist before the file is opened, as an ofstream does not create
    // folders and would silently write nothing.
    VnLog::jobbuilddir(VnString(root.c_str()), 77);
    {
        std::ofstream f(VnLog::joblogfile(VnString(root.c_str()), 77, 2, 1).str());
        // The closing of this block flushes and closes the file, so the reads below find all ten
        // bytes.
        f << "0123456789";
    }
    VnString out("stale");
    // The return value is the position after the last byte read: starting at 4, the six bytes
    // "456789" end at 10, which is where the next read would begin.
    EXPECT_EQ(vnstdoutstream(77, 2, 4, out), 10);
    EXPECT_EQ(out.str(), "456789");
    // Reading from the end is no failure: the position stays at 10 and the text is emptied.
    EXPECT_EQ(vnstdoutstream(77, 2, 10, out), 10);
    EXPECT_EQ(out.length(), 0);
    // No error log was written for this instance; a missing file gives -1, which differs from the
    // 10 of a read with nothing new.
    EXPECT_EQ(vnstderrstream(77, 2, 0, out), -1);
    EXPECT_EQ(out.length(), 0);
    EXPECT_EQ(vnstdoutstream(78, 0, 0, out), -1);
}

}  // namespace
