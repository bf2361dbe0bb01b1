/*
 * Tests the running-side calls without a farm: with no assignment, with one set by hand, with a
 * saved job in the development environment, and with a worker that cannot be reached. The calls
 * share one current assignment for the process, which _vn_set_assign(), _vn_set_job() or
 * _vn_init_assign() puts in place. In the development environment work comes from the saved agenda
 * and reports end in the log. The tests compare return values, stderr, log records and the noted
 * pauses and exits, and also cover debug submission and path conversion.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunningFixture.h"
#include "api/VnApiJobFiles.h"
#include "api/VnApiRunning.h"
#include "core/VnPathMap.h"
#include "model/VnAssignment.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"

using runtest::Streams;
using testing::HasSubstr;

namespace {

class RunningTest : public runtest::RunningFixture {
protected:
    // A job saved to a file with the named agenda items.
    std::string savedJob(const std::vector<std::string>& items, const std::string& post = "") {
        VnJob job;
        // The id 77 and the complete items are there to be reset: a test that loads the file
        // expects id 0 and items that can be handed out again.
        job.id(77);
        job.name(VnString("dev job"));
        job.agenda_postflights(VnString(post));
        for (const std::string& i : items) {
            VnWork* w = new VnWork;
            w->name(VnString(i));
            w->status(VnStatus(VnStatus::kComplete));
            job.agenda().push(w);
        }
        const std::string path = folder.file("job.xml");
        // Not an ASSERT, since a fatal assertion can be used just in functions that return void. A
        // result above 0 means that the file was written.
        EXPECT_GT(vnarchivejob(VnString(path), job, VN_JOB_FILE_XML), 0);
        return path;
    }
};

}  // namespace

TEST_F(RunningTest, IdentityNeedsAnAssignment) {
    {
        Streams s;
        // Each of the four calls writes its own error line and returns 0 or null.
        EXPECT_EQ(vnjobid(), 0);
        EXPECT_EQ(vnsubid(), 0);
        EXPECT_EQ(vnjobobj(), nullptr);
        EXPECT_EQ(vnsubjobobj(), nullptr);
        EXPECT_EQ(s.err(),
                  "ERROR: couldn't obtain assignment\n"
                  "ERROR: couldn't obtain assignment\n"
                  "ERROR: couldn't obtain assignment\n"
                  "ERROR: couldn't obtain assignment\n");
    }
    VnAssignment a;
    a.job().id(12);
    a.subjob().id(3);
    // The pointer itself is kept: the getters below return addresses inside a, so an assignment
    // must outlive its use here.
    _vn_set_assign(&a);
    Streams s;
    EXPECT_EQ(vnjobid(), 12);
    EXPECT_EQ(vnsubid(), 3);
    EXPECT_EQ(vnjobobj(), &a.job());
    EXPECT_EQ(vnsubjobobj(), &a.subjob());
    EXPECT_EQ(_vn_assignment(), &a);
    EXPECT_FALSE(_vn_dev_env());
    EXPECT_EQ(s.err(), "");
    // Ids set this way do not override those of a present assignment.
    _vn_set_jobid(5, 6);
    EXPECT_EQ(vnjobid(), 12);

    // An assignment in development mode switches the environment on.
    VnAssignment dev;
    dev.develop(1);
    _vn_set_assign(&dev);
    EXPECT_TRUE(_vn_dev_env());
    // Taking the assignment away does not leave development mode again.
    _vn_set_assign(nullptr);
    EXPECT_TRUE(_vn_dev_env());
    EXPECT_EQ(_vn_assignment(), nullptr);
}

TEST_F(RunningTest, DevelopmentEnvironmentHandsOutTheSavedAgenda) {
    const std::string file = savedJob({"f1", "f2"});
    {
        Streams s;
        _vn_set_job(VnString(file));
        EXPECT_EQ(s.out(), "loading development environment. using file: " + file + "\n");
    }
    ASSERT_NE(_vn_assignment(), nullptr);
    EXPECT_TRUE(_vn_dev_env());
    VnJob& job = _vn_assignment()->job();
    EXPECT_EQ(job.id(), 0);
    EXPECT_EQ(job.subjobstatus().integervalue(), 320);
    EXPECT_EQ(job.todo(), 2);
    EXPECT_EQ(_vn_assignment()->subjob().status().integervalue(), 320);
    EXPECT_EQ(_vn_assignment()->subjob().pid(), 0);
    EXPECT_EQ(job.agenda().get(1)->status().integervalue(), 320);

    std::vector<std::string> names;
    std::vector<int> statuses;
    Streams s;
    // Three requests for two items: the third also returns true, but with an empty name and status
    // 16, which marks the end.
    for (int i = 0; i < 3; ++i) {
        VnWork work;
        EXPECT_TRUE(vnrequestwork(work));
        names.push_back(work.name().str());
        statuses.push_back(work.status().integervalue());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f1", "f2", ""}));
    EXPECT_EQ(statuses, (std::vector<int>{336, 336, 16}));
    EXPECT_EQ(s.err(),
              "dev - requesting work.\ngot work: f1\ndev - requesting work.\ngot work: f2\n"
              "dev - requesting work.\n");
    // The log has one line more than stderr, the final notice that the job is done.
    EXPECT_EQ(records(), (std::vector<std::string>{"dev - requesting work.", "got work: f1",
                                                   "dev - requesting work.", "got work: f2",
                                                   "dev - requesting work.",
                                                   "dev - complete notification - job done."}));
}

TEST_F(RunningTest, DevelopmentReportsAreOnlyLogged) {
    _vn_set_job(VnString(savedJob({"f1"})));
    Streams s;
    VnWork done;
    done.name(VnString("f1"));
    done.status(VnStatus(VnStatus::kComplete));
    // Succeeds with no farm at hand, since the report is just logged. VN_FRAME_STATUS is still set
    // as in a real run.
    EXPECT_TRUE(vnreportwork(done));
    EXPECT_EQ(env.value("VN_FRAME_STATUS"), "complete");
    VnWork warned;
    warned.name(VnString("f2"));
    warned.status(VnStatus(VnStatus::kRunning));
    EXPECT_TRUE(vnreportwork(warned));
    EXPECT_EQ(env.value("VN_FRAME_STATUS"), "running");
    EXPECT_TRUE(vnreportjob(VnStatus(VnStatus::kComplete)));
    EXPECT_TRUE(recorded("dev - reporting status on work: f1 - complete"));
    EXPECT_TRUE(recorded("dev - reporting status on work: f2 - running"));
    // Just the running item draws the warning, not the completed one.
    EXPECT_EQ(countRecords("WARNING: work not set to complete.  Is this ok?"), 1);
    EXPECT_TRUE(recorded("dev - reporting status on job: complete"));
    EXPECT_EQ(exits(), 0);
}

TEST_F(RunningTest, FailedPostFlightMarksTheItemFailed) {
    // The postflight is a command whose exit code 2 appears in the error text.
    _vn_set_job(VnString(savedJob({"f1"}, "exit 2")));
    VnWork work;
    // Gives the "0:" in the item's label "0:f1" below.
    work.pid(0);
    work.name(VnString("f1"));
    work.status(VnStatus(VnStatus::kComplete));
    Streams s;
    EXPECT_TRUE(vnreportwork(work));
    // The failure is written into the caller's record before the report goes out, so the log line
    // reads "failed" although the caller passed in a complete item.
    EXPECT_EQ(work.status().integervalue(), 32);
    EXPECT_TRUE(
        recorded("ERROR: agenda postflights returned error(2) for agenda item[0:f1]-- "
                 "setting its status to \"failed\""));
    EXPECT_TRUE(recorded("dev - reporting status on work: f1 - failed"));
    // The worker of this machine was asked for its own checks and was not there.
    EXPECT_THAT(s.err(), HasSubstr("ERROR: unable to contact worker.\n"));
    // Running items are not checked.
    work.status(VnStatus(VnStatus::kRunning));
    EXPECT_TRUE(vnreportwork(work));
    EXPECT_EQ(work.status().integervalue(), VnStatus::kRunning);
}

TEST_F(RunningTest, ReportingTheJobWithoutAssignmentFails) {
    // Outside development mode the report needs an assignment for its ids, so it is refused at
    // once.
    EXPECT_FALSE(vnreportjob(VnStatus(VnStatus::kComplete)));
    EXPECT_TRUE(recorded("unable to report job...  assignment not available."));
}

TEST_F(RunningTest, DebugSubmissionState) {
    EXPECT_EQ(_vn_debug_filename().str(), "");
    vn_debug(VnString("/tmp/never-written"));
    EXPECT_EQ(_vn_debug_filename().str(), "/tmp/never-written");
    VnJob a, b;
    // Jobs get consecutive ids from a shared counter that starts at 0, and a null job is refused.
    EXPECT_TRUE(_vn_debug_init_job(&a));
    EXPECT_TRUE(_vn_debug_init_job(&b));
    EXPECT_EQ(a.id(), 0);
    EXPECT_EQ(b.id(), 1);
    EXPECT_FALSE(_vn_debug_init_job(nullptr));
    VnJobList jobs, submitted;
    jobs.push(new VnJob);
    // Neither list is changed by a debug submission, so the submitted list stays empty even on
    // success.
    EXPECT_TRUE(_vn_debug_submit(jobs, submitted));
    EXPECT_EQ(jobs.length(), 1);
    EXPECT_EQ(submitted.length(), 0);
    EXPECT_TRUE(_vn_debug_init_job(&a));
    // The numbering does not run on from the 0 and 1 above, which would give at least 2. After a
    // submission of one job the next id is 1.
    EXPECT_EQ(a.id(), 1);
}

TEST_F(RunningTest, PathConversion) {
    VnPathMap empty;
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/x.exr"), empty).str(), "/mnt/a/x.exr");
    VnPathMap map;
    // One mapping to a line, written as from=to. The matching start of a path is replaced and the
    // rest kept.
    map.parse(VnString("/mnt/a=/net/b\n"));
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/x.exr"), map).str(), "/net/b/x.exr");
    // Outside a running job: unchanged; the worker of this machine is not
    // there, so its map is empty.
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/x.exr")).str(), "/mnt/a/x.exr");
    {
        Streams s;
        EXPECT_TRUE(vnworkerpathmap().is_empty());
        EXPECT_EQ(s.err(), "ERROR: unable to contact worker.\n");
    }
    VnAssignment a;
    // The target /net/c differs from /net/b above, so the results show that both calls now use the
    // assignment's map and no longer ask the worker.
    a.pathmap().parse(VnString("/mnt/a=/net/c\n"));
    _vn_set_assign(&a);
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/x.exr")).str(), "/net/c/x.exr");
    VnPathMap mine = vnworkerpathmap();
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/y"), mine).str(), "/net/c/y");
}

TEST_F(RunningTest, NoWorkerMeansNoAssignmentAfterEveryAttempt) {
    Streams s;
    // The ids are printed before the first attempt, so the line appears even though no worker
    // answers.
    env.set("VNJOBID", "12");
    env.set("VNSUBID", "3");
    _vn_init_assign();
    EXPECT_EQ(s.out(), "getting job details for: 12.3\n");
    EXPECT_THAT(s.err(), HasSubstr("ERROR: unable to contact worker... recommending immediate "
                                   "shutdown.\n"));
    EXPECT_EQ(_vn_assignment(), nullptr);
    // All attempts are used up, and the warnings say plain "failed" because nothing answered at
    // all.
    EXPECT_EQ(countRecords("WARNING: init assign api request attempt["), kVnRunAttempts);
    EXPECT_TRUE(recorded("WARNING: init assign api request attempt[0] failed; resending."));
    EXPECT_TRUE(recorded("WARNING: sleeping [5] seconds before retry."));
    // There are as many waits as attempts, so the last failure is followed by one too.
    EXPECT_EQ(pauses().size(), static_cast<size_t>(kVnRunAttempts));
}
