/*
 * Runs the calls a job makes while it executes against a simulated supervisor, sub-supervisor and
 * worker. A test usually puts a job into the farm with addJob(), becomes one of its instances with
 * startAs(), which fetches the assignment from the worker, and then requests work, reports items
 * or reports the instance. startAs() has to come before those calls, because they take the job and
 * instance ids from the assignment. The outcome is read from the caller's record, the log records,
 * the noted pauses and exits, and the reports the simulator collected in RunningFarm. Handlers are
 * replaced where a test needs a refusal or a malformed reply.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FarmSimFixture.h"
#include "RunningFixture.h"
#include "api/VnApiFlight.h"
#include "api/VnApiRunning.h"
#include "config/VnConfig.h"
#include "core/VnStringList.h"
#include "farmsim/handlers/RunningFarm.h"
#include "model/VnAssignment.h"
#include "model/VnJob.h"
#include "model/VnJobId.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnSubjobList.h"
#include "model/VnWork.h"
#include "model/VnWorkList.h"

using runtest::Streams;
using testing::HasSubstr;
using testing::Not;

namespace {

// Job flag that makes vnreportwork() pause after a failed item.
constexpr int kMigrateOnFrameRetry = 0x10000;

// What the worker of this machine says about itself in these tests.
std::string& workerOptions() {
    // One text shared by the test that writes it and by workerConfig(), which parses it anew at
    // each request. SetUp() empties it so that options do not leak into the next test.
    static std::string text;
    return text;
}

void workerConfig(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    VnConfig* c = new VnConfig();
    size_t start = 0;
    const std::string& t = workerOptions();
    while (start < t.size()) {
        size_t end = t.find('\n', start);
        // The last line may lack its newline. It then ends with the text, start moves past the
        // size and the loop stops.
        if (end == std::string::npos) {
            end = t.size();
        }
        const std::string line = t.substr(start, end - start);
        // The split is at the first '=', so a value may hold more of them:
        // "worker_path_map=/mnt/a=/net/b" gives the key worker_path_map and the value
        // "/mnt/a=/net/b". A line without '=' is skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            c->option(VnString(line.substr(0, eq)), VnString(line.substr(eq + 1)));
        }
        start = end + 1;
    }
    reply.content(c);
}

// Joins the simulated farm to the running-side fixture and adds helpers that take the farm's lock
// themselves, except farmAgenda(), whose caller must hold it.
class RunningFarmTest : public runtest::RunningOn<FarmSimFixture> {
protected:
    void SetUp() override {
        runtest::RunningOn<FarmSimFixture>::SetUp();
        // A fatal assertion in the base SetUp() returns from that function alone, so this one has
        // to look for the failure before it uses the simulator.
        if (HasFatalFailure()) {
            return;
        }
        ports(supervisorPort(), subPort(), workerPort());
        workerOptions().clear();
        // Installed for the worker role, because it is the worker that is asked for its
        // configuration.
        sim().handle(111, workerConfig, FarmSimPeer::kWorker);
    }

    // A fresh pending job of the farm with these agenda items; its first
    // instance's id goes to sub.
    int addJob(const std::vector<std::string>& items, int& sub, int flags = 0,
               const std::string& preflights = "") {
        // Held to the end of the function, since the job is still read after it has been handed to
        // the farm.
        auto lock = sim().lock();
        VnJob* job = new VnJob();
        job->name(VnString("running side"));
        job->flags(flags);
        job->agenda_preflights(VnString(preflights));
        for (const std::string& i : items) {
            VnWork* w = new VnWork();
            w->name(VnString(i));
            w->status(VnStatus(VnStatus::kPending));
            job->agenda().push(w);
        }
        const int id = sim().state().addJob(job);
        // A job without instances gives sub 0.
        sub = job->subjobs().length() > 0 ? job->subjobs().get(0)->id() : 0;
        return id;
    }

    // The process becomes instance sub of job id, as a worker starts it.
    void startAs(int id, int sub) {
        // Both variables must be set before _vn_init_assign(), which takes the ids from them and
        // prints them as "job.instance".
        env.set("VNJOBID", std::to_string(id));
        env.set("VNSUBID", std::to_string(sub));
        // Captures the start-up line here, so that a test that opens its own Streams afterwards
        // sees just the output of the calls it checks.
        Streams s;
        _vn_init_assign();
        ASSERT_EQ(s.out(), "getting job details for: " + std::to_string(id) + "." +
                               std::to_string(sub) + "\n");
        ASSERT_NE(_vn_assignment(), nullptr);
    }

    RunningFarm farm() {
        // The copy is made under the lock, so a test can look through the reports while the
        // simulator keeps running. It is a snapshot: reports that arrive later are not in it.
        auto lock = sim().lock();
        return sim().ext<RunningFarm>();
    }
    // The job's work items, made when first asked for (farm locked).
    VnWorkList& farmAgenda(int id) { return sim().state().agenda(*sim().state().findJob(id)); }
    VnWork farmWork(int id, int index) {
        auto lock = sim().lock();
        return *farmAgenda(id).get(index);
    }
};

}  // namespace

TEST_F(RunningFarmTest, AssignmentFromTheWorker) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    EXPECT_EQ(vnjobid(), id);
    EXPECT_EQ(vnsubid(), sub);
    EXPECT_EQ(vnjobobj()->name().str(), "running side");
    EXPECT_EQ(vnsubjobobj()->pid(), id);
    EXPECT_FALSE(_vn_dev_env());
    // No warning means that the first attempt got the assignment.
    EXPECT_EQ(countRecords("WARNING:"), 0);
}

TEST_F(RunningFarmTest, AssignmentRefusedByTheWorkerIsRetriedThenGivenUp) {
    // An id the farm does not know, so the worker answers, but with a refusal.
    env.set("VNJOBID", "999999");
    Streams s;
    _vn_init_assign();
    EXPECT_EQ(_vn_assignment(), nullptr);
    EXPECT_EQ(countRecords("WARNING: init assign api request attempt["), kVnRunAttempts);
    // Attempts are numbered from 0, so index 1439 is reached with 1440 attempts. The words
    // "(worker down?)" mark an attempt that was answered with a refusal; one without any contact
    // logs plain "failed".
    EXPECT_TRUE(recorded(
        "WARNING: init assign api request attempt[1439] failed (worker down?); resending."));
    // The last conversation did not fail: no shutdown line.
    EXPECT_THAT(s.err(), Not(HasSubstr("ERROR: unable to contact worker")));
}

TEST_F(RunningFarmTest, AssignmentReplyOfAnotherKindLeavesNoAssignment) {
    sim().handle(
        100,
        [](FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
            // The reply arrives intact but holds the wrong kind of object. That is not retried,
            // hence no warnings, and the assignment stays null.
            reply.content(new VnJobId(1, 2));
        },
        FarmSimPeer::kWorker);
    Streams s;
    _vn_init_assign();
    EXPECT_EQ(_vn_assignment(), nullptr);
    EXPECT_EQ(countRecords("WARNING:"), 0);
}

TEST_F(RunningFarmTest, WorkItemSetsTheFrameVariablesAndIsClaimed) {
    int sub = 0;
    const int id = addJob({"1-10x2", "11", "12"}, sub);
    startAs(id, sub);
    // Has to be set before the request, which reads it while it fills in the padded variables.
    env.set("VN_FRAME_PADDING", "4");
    VnWork work;
    Streams s;
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_EQ(work.name().str(), "1-10x2");
    EXPECT_TRUE(work.running());
    // The fetch raises the item's sequence number by 3, here from 0.
    EXPECT_EQ(work.seq(), 3);
    // The name "1-10x2" is split into start 1, end 10 and step 2, and the frame number is the
    // start. Padding 4 fills each number up to four digits, so 10 becomes 0010.
    const std::vector<std::pair<std::string, std::string>> vars = {
        {"VN_FRAME_NUMBER", "1"},
        {"VN_FRAME_START", "1"},
        {"VN_FRAME_END", "10"},
        {"VN_FRAME_STEP", "2"},
        {"VN_FRAME_RANGE", "1-10x2"},
        {"VN_FRAME_PADDING", "4"},
        {"VN_PADDED_FRAME_NUMBER", "0001"},
        {"VN_PADDED_FRAME_START", "0001"},
        {"VN_PADDED_FRAME_END", "0010"},
        {"VN_PADDED_FRAME_STEP", "0002"},
    };
    for (const auto& v : vars) {
        EXPECT_EQ(env.value(v.first), v.second) << v.first;
    }
    const std::string ids = std::to_string(id) + "." + std::to_string(sub);
    // The request line names job and instance with a dot, the answer line names job and item with
    // a colon. Both go to stderr and to the log.
    EXPECT_EQ(s.err(), "requesting work for: " + ids + "\ngot work: " + std::to_string(id) +
                           ":1-10x2 - running\n");
    EXPECT_TRUE(recorded("requesting work for: " + ids));
    EXPECT_TRUE(recorded("got work: " + std::to_string(id) + ":1-10x2 - running"));
    EXPECT_TRUE(recorded("INFO: informing worker[127.0.0.1]"));
    // Fetching an item also claims it: one "running" report goes to the supervisor and one to the
    // worker, and the farm's own item changes to running.
    const RunningFarm f = farm();
    ASSERT_EQ(f.supervisorReports.size(), 1u);
    EXPECT_EQ(f.supervisorReports[0].seq(), 3);
    ASSERT_EQ(f.workerReports.size(), 1u);
    EXPECT_EQ(f.workerReports[0].name().str(), "1-10x2");
    EXPECT_TRUE(farmWork(id, 0).running());

    // Without padding the padded numbers are plain.
    env.set("VN_FRAME_PADDING", "wide");
    Streams again;
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_EQ(work.name().str(), "11");
    EXPECT_EQ(env.value("VN_FRAME_PADDING"), "0");
    EXPECT_EQ(env.value("VN_PADDED_FRAME_END"), "11");

    // A padding text read as a number reads its leading digits.
    env.set("VN_FRAME_PADDING", "3 digits");
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_EQ(work.name().str(), "12");
    EXPECT_EQ(env.value("VN_FRAME_PADDING"), "3");
    EXPECT_EQ(env.value("VN_PADDED_FRAME_END"), "012");
}

TEST_F(RunningFarmTest, SequenceNumbersRiseByThreeAtEveryFetchAndReport) {
    int sub = 0;
    const int id = addJob({"1", "2"}, sub);
    {
        auto lock = sim().lock();
        // The starting number is set in the farm, so the fetched item has to carry it to the
        // client: 4 becomes 7 at the fetch and 10 at the report.
        farmAgenda(id).get(0)->seq(4);
    }
    startAs(id, sub);
    VnWork work;
    {
        Streams s;
        ASSERT_TRUE(vnrequestwork(work));
    }
    EXPECT_EQ(work.seq(), 7);
    work.status(VnStatus(VnStatus::kComplete));
    Streams s;
    ASSERT_TRUE(vnreportwork(work));
    EXPECT_EQ(work.seq(), 10);

    // An item never fetched: 3, then 6.
    VnWork other;
    other.name(VnString("2"));
    other.status(VnStatus(VnStatus::kRunning));
    ASSERT_TRUE(vnreportwork(other));
    ASSERT_TRUE(vnreportwork(other));
    const RunningFarm f = farm();
    // In order: the claim made by the fetch, the completion, and the two reports of the item that
    // was not fetched.
    ASSERT_EQ(f.supervisorReports.size(), 4u);
    EXPECT_EQ(f.supervisorReports[0].seq(), 7);
    EXPECT_EQ(f.supervisorReports[1].seq(), 10);
    EXPECT_EQ(f.supervisorReports[2].seq(), 3);
    EXPECT_EQ(f.supervisorReports[3].seq(), 6);
    // The report named the job, the instance and this host.
    EXPECT_EQ(f.supervisorReports[2].pid(), id);
    EXPECT_EQ(f.supervisorReports[2].subid(), sub);
    EXPECT_EQ(f.supervisorReports[2].host().str(), vnthishostname().str());
    EXPECT_TRUE(farmWork(id, 0).complete());
    // The variable follows the last report, which was of a running item, not the completed one.
    EXPECT_EQ(env.value("VN_FRAME_STATUS"), "running");
    EXPECT_TRUE(recorded("reporting status on work for: " + std::to_string(id) + "." +
                         std::to_string(sub) + " 1 - complete"));
}

TEST_F(RunningFarmTest, RetriedItemWaitsItsRetryDelay) {
    int sub = 0;
    const int id = addJob({"7"}, sub);
    {
        auto lock = sim().lock();
        VnWork* w = farmAgenda(id).get(0);
        // Both fields are needed: retry marks the item as a repeated one, and retrydelay gives the
        // wait in seconds.
        w->retry(2);
        w->retrydelay(9);
    }
    startAs(id, sub);
    VnWork work;
    Streams s;
    ASSERT_TRUE(vnrequestwork(work));
    const std::string item = std::to_string(id) + ":7";
    EXPECT_TRUE(recorded("work[" + item + "] auto-retry[2]"));
    EXPECT_TRUE(recorded("sleeping for retrydelay[9] seconds"));
    // One wait of 9 seconds, not one for each of the 2 retries.
    EXPECT_EQ(pauses(), std::vector<int>{9});
}

TEST_F(RunningFarmTest, FailedPreflightSkipsTheItemWithoutClaimingIt) {
    int sub = 0;
    // The preflight is a command line, and its exit code 5 turns up in the error text below.
    const int id = addJob({"5"}, sub, 0, "exit 5");
    startAs(id, sub);
    VnWork work;
    // A marker value that shows whether the call overwrites the rest of the caller's record.
    work.pid(-7);
    Streams s;
    // The call succeeds although the item is skipped, so a caller must look at the status, 32 for
    // failed, before it starts to process.
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_EQ(work.name().str(), "5");
    EXPECT_EQ(work.status().integervalue(), 32);
    EXPECT_EQ(work.pid(), -7);  // only the name was taken
    EXPECT_TRUE(
        recorded("ERROR: agenda preflights returned error(5). Skipping the processing "
                 "of agenda item[" +
                 std::to_string(id) + ":5]"));
    // The checks run before the claim, so neither the supervisor nor the worker hears that the
    // item is running.
    EXPECT_TRUE(farm().supervisorReports.empty());
    EXPECT_TRUE(farm().workerReports.empty());
}

TEST_F(RunningFarmTest, WorkerCheckFilesComeFromTheWorkersConfiguration) {
    // The files need the execute bit to be run as checks. Their place below the configured folder,
    // agenda/pre, is what ties them to VN_AGENDA_PREFLIGHT.
    folder.write("checks/agenda/pre/ok.sh", "#!/bin/sh\nexit 0\n", 0700);
    folder.write("checks/agenda/pre/stop.sh", "#!/bin/sh\nexit 6\n", 0700);
    workerOptions() = "worker_flight_check_path=" + folder.file("checks") + "\n";
    Streams s;
    const VnStringList checks = _vn_get_worker_flight_checks(VN_AGENDA_PREFLIGHT);
    EXPECT_EQ(checks.length(), 2);
    // The empty job brings no checks of its own, so the result comes from the worker's files: 0
    // from ok.sh and 6 from stop.sh give 6.
    EXPECT_EQ(_vn_run_flight_checks(VnJob(), VN_AGENDA_PREFLIGHT), 6);
    EXPECT_THAT(s.err(), HasSubstr("returned non-zero exit code[6]"));
}

TEST_F(RunningFarmTest, NothingLeftIsTheCompleteNotification) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    {
        auto lock = sim().lock();
        // The job's single item is already complete, so the request finds nothing to hand out.
        farmAgenda(id).get(0)->status(VnStatus(VnStatus::kComplete));
    }
    startAs(id, sub);
    VnWork work;
    Streams s;
    // An orderly end returns true with status complete and the job's id. A broken or missing
    // answer also sets complete but returns false.
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_TRUE(work.complete());
    EXPECT_EQ(work.pid(), id);
    EXPECT_TRUE(recorded("complete notification - job done: " + std::to_string(id)));
}

TEST_F(RunningFarmTest, PendingItemIsTheOrderToExit) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    sim().handle(
        600,
        [](FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
            VnWork* w = new VnWork();
            // Deliberately not the id of the job, so the number in the log line can have come from
            // the reply alone.
            w->pid(4242);
            w->status(VnStatus(VnStatus::kPending));
            reply.content(w);
        },
        FarmSimPeer::kSubSupervisor);
    VnWork work;
    Streams s;
    ASSERT_TRUE(vnrequestwork(work));
    EXPECT_TRUE(work.pending());
    EXPECT_TRUE(recorded("preempt order received - job should exit: 4242"));
}

TEST_F(RunningFarmTest, UnusableWorkRepliesEndTheJob) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    struct Case {
        FarmSimHandlerFn fn;
        std::string line;
    };
    const std::vector<Case> cases = {
        {[](FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {},
         "ERROR: work request malformed"},
        {[](FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
             reply.content(new VnJobId(1, 1));
         },
         "ERROR: supe returned incorrect data"},
    };
    for (const Case& c : cases) {
        sim().handle(600, c.fn, FarmSimPeer::kSubSupervisor);
        VnWork work;
        // Starts as running, so a complete status afterwards must have been set by the call.
        work.status(VnStatus(VnStatus::kRunning));
        Streams s;
        // Both signals matter: a caller that loops until the item is complete stops too, even if
        // it ignores the return value.
        EXPECT_FALSE(vnrequestwork(work)) << c.line;
        EXPECT_TRUE(work.complete()) << c.line;
        EXPECT_TRUE(recorded(c.line));
    }
}

TEST_F(RunningFarmTest, SupervisorGoneEndsTheJob) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    // Stopped after startAs(), because the assignment has to be fetched while the worker still
    // answers.
    sim().stop();
    VnWork work;
    work.name(VnString("1"));
    work.pid(id);
    work.status(VnStatus(VnStatus::kComplete));
    {
        Streams s;
        EXPECT_FALSE(vnreportwork(work));
    }
    // Every attempt is used up before the report is given up. The lines lack "(supervisor down?)"
    // because no conversation took place.
    EXPECT_EQ(countRecords("WARNING: work report attempt["), kVnRunAttempts);
    EXPECT_TRUE(recorded("WARNING: work report attempt[0] failed; resending."));
    EXPECT_TRUE(recorded("ERROR unable to report on work: " + std::to_string(id) + "." +
                         std::to_string(sub) + " - complete"));
    Streams s;
    EXPECT_FALSE(vnrequestwork(work));
    EXPECT_TRUE(work.complete());
    EXPECT_TRUE(
        recorded("ERROR: vnrequestwork(): unable to contact supe... recommending "
                 "immediate shutdown to the caller."));
}

TEST_F(RunningFarmTest, ErrorRepliesToAWorkReportAreResent) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    sim().handle(
        602,
        [](FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
            // The exchange itself works and the answer is an error. The client still resends, and
            // its warning then carries "(supervisor down?)".
            reply.tag(VnMessage::kErrorReply);
        },
        FarmSimPeer::kSubSupervisor);
    VnWork work;
    work.name(VnString("1"));
    work.status(VnStatus(VnStatus::kComplete));
    Streams s;
    EXPECT_FALSE(vnreportwork(work));
    EXPECT_EQ(countRecords("WARNING: work report attempt["), kVnRunAttempts);
    EXPECT_TRUE(recorded("WARNING: work report attempt[3] failed (supervisor down?); resending."));
    // As many pauses as attempts, so one belongs to the final attempt as well.
    EXPECT_EQ(pauses().size(), static_cast<size_t>(kVnRunAttempts));
}

TEST_F(RunningFarmTest, FailedItemOfAMigratingJobPausesThirtySeconds) {
    for (int flags : {0, kMigrateOnFrameRetry}) {
        // Both rounds run in one process. Without the reset and the cleared pauses, the second
        // round would start from what the first one left behind.
        _vn_running_reset();
        pauses().clear();
        int sub = 0;
        const int id = addJob({"1"}, sub, flags);
        startAs(id, sub);
        VnWork work;
        work.name(VnString("1"));
        work.status(VnStatus(VnStatus::kFailed));
        Streams s;
        // The pause comes on top of the report and does not replace it: the call succeeds and the
        // farm's item is failed with either flag value.
        EXPECT_TRUE(vnreportwork(work));
        if (flags) {
            EXPECT_EQ(pauses(), std::vector<int>{30});
            EXPECT_TRUE(recorded(
                "INFO: work failed, and 'migrate_on_frame_retry' is set-- pausing for up to 30 "
                "seconds without doing any processing for this job instance..."));
        } else {
            EXPECT_TRUE(pauses().empty());
        }
        EXPECT_TRUE(farmWork(id, 0).failed());
    }
}

TEST_F(RunningFarmTest, InstanceReportIsConfirmedByTheWorker) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    // Set on the assignment, not on the report, to show which of the two the sent host is taken
    // from.
    _vn_assignment()->host(VnString("render07"));
    VnSubjob report;
    report.status(VnStatus(VnStatus::kComplete));
    // Wrong ids on purpose. The report that reaches the worker has the assignment's job and
    // instance instead, while the status is the caller's.
    report.pid(1);
    report.id(99);
    EXPECT_TRUE(vnreportjob(report));
    EXPECT_TRUE(recorded("received confirmation from worker."));
    const RunningFarm f = farm();
    ASSERT_EQ(f.jobReports.size(), 1u);
    EXPECT_EQ(f.jobReports[0].pid(), id);
    EXPECT_EQ(f.jobReports[0].id(), sub);
    EXPECT_EQ(f.jobReports[0].host().str(), "render07");
    EXPECT_TRUE(f.jobReports[0].status().complete());
    // The caller's record is left as it was.
    EXPECT_EQ(report.id(), 99);
    EXPECT_EQ(exits(), 0);
}

TEST_F(RunningFarmTest, OrderToShutDownEndsTheProcess) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    {
        auto lock = sim().lock();
        // Makes the simulated worker answer the instance report with tag 203, which the client
        // takes as an order to shut down. The simulator reads the field too, so it is changed
        // under the lock.
        sim().ext<RunningFarm>().jobReplyTag = 203;
    }
    EXPECT_FALSE(vnreportjob(VnStatus(VnStatus::kRunning)));
    EXPECT_TRUE(recorded("received order to shutdown."));
    // The fixture counts the exit instead of letting it end the test program, which is why the
    // call can still return false above.
    EXPECT_EQ(exits(), 1);
}

TEST_F(RunningFarmTest, TroubledWorkerIsAskedSixtyFourTimesThenGivenUp) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    {
        auto lock = sim().lock();
        // The worker answers each time, but with an error, and this is the case that is retried
        // with growing pauses.
        sim().ext<RunningFarm>().jobReplyTag = VnMessage::kErrorReply;
    }
    EXPECT_FALSE(vnreportjob(VnStatus(VnStatus::kRunning)));
    EXPECT_EQ(countRecords("WARNING: worker reports a general problem... will retry again."),
              kVnReportJobAttempts);
    EXPECT_TRUE(recorded("WARNING: sleeping [1] seconds before retry."));
    EXPECT_TRUE(recorded("the worker seems dead...  I'm exiting now. "));
    EXPECT_EQ(exits(), 1);
    // The pause doubles from 1 second while it is below 600.
    ASSERT_EQ(pauses().size(), static_cast<size_t>(kVnReportJobAttempts));
    EXPECT_EQ(pauses()[0], 1);
    EXPECT_EQ(pauses()[9], 512);
    // The limit is tested before doubling: 512 is below 600 and becomes 1024, and 1024 is not, so
    // it stays there to the last attempt. The longest pause is therefore above 600.
    EXPECT_EQ(pauses()[10], 1024);
    EXPECT_EQ(pauses()[63], 1024);
}

TEST_F(RunningFarmTest, DeadWorkerEndsTheProcessSilently) {
    int sub = 0;
    const int id = addJob({"1"}, sub);
    startAs(id, sub);
    sim().stop();
    EXPECT_FALSE(vnreportjob(VnStatus(VnStatus::kRunning)));
    // Without any contact there are no warnings about a troubled worker, unlike the case above,
    // and the process goes straight to its exit.
    EXPECT_EQ(countRecords("WARNING:"), 0);
    EXPECT_TRUE(recorded("the worker seems dead...  I'm exiting now. "));
    EXPECT_EQ(exits(), 1);
}

TEST_F(RunningFarmTest, WorkerPathMapOutsideARunningJob) {
    // No startAs() here, so there is no assignment to supply a map and the worker's configuration
    // is asked for it.
    workerOptions() = "worker_path_map=/mnt/a=/net/b\n";
    VnPathMap map = vnworkerpathmap();
    EXPECT_EQ(vnconvertpath(VnString("/mnt/a/f.exr"), map).str(), "/net/b/f.exr");
}
