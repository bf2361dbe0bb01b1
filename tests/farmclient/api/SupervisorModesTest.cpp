// The supervisor's modes as submitters meet them: with reject_submit set
// (by an administrator's mode order or directly on the farm) every job and
// graph submission is turned away with "supervisor not accepting jobs." and
// nothing joins the farm; with enforce_password a job without its password
// is refused; with stop_activity running work goes on but nothing new
// starts; unsetting a mode lets the farm go on again.
#include <gtest/gtest.h>

#include <string>

#include "CommandFarmFixture.h"
#include "api/VnApiAdmin.h"
#include "api/VnApiSubmit.h"
#include "api/VnProcessEnv.h"
#include "config/VnEnv.h"
#include "farmsim/handlers/FarmBook.h"
#include "model/VnJobGraph.h"
#include "model/VnJobNode.h"
#include "model/VnStatus.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace {

// The tests run against a simulated farm that may already hold jobs. jobCount and setMode take the
// farm's lock and release it on return, so a test calls them without holding it.
class SupervisorModesTest : public CommandFarmTest {
protected:
    void SetUp() override {
        CommandFarmTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would go on with a farm that never came up.
        if (!HasFatalFailure()) {
            usePrivateEnvironment();
        }
    }
    // Builds a job with a single work item and hands both over as raw pointers, which are not
    // deleted here. An empty password stands for a job without one, as the enforce_password test
    // needs.
    static void addJob(VnJobList& jobs, const char* name, const char* password) {
        auto* job = new VnJob();
        job->name(VnString(name));
        job->kind(VnString("cmdline"));
        job->password(VnString(password));
        auto* w = new VnWork();
        w->name(VnString("1"));
        job->agenda().push(w);
        jobs.push(job);
    }
    int jobCount() {
        auto lock = sim().lock();
        return sim().state().jobs().length();
    }
    void setMode(int bits) {
        auto lock = sim().lock();
        sim().ext<FarmBook>().setMode(bits);
    }
};

TEST_F(SupervisorModesTest, RejectSubmitTurnsJobsAndGraphsAway) {
    beAdmin();
    ASSERT_TRUE(vnsupervisorsetmode(VnString("reject_submit")));
    // Later counts are compared with this one and not with zero, because the farm can hold jobs of
    // its own.
    const int before = jobCount();
    // Both peer forms must give the same error text, but the number differs: 3057 for a current
    // peer, 100000 for an old one.
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "old peer" : "current peer");
        sim().oldForms(old);
        VnJobList jobs;
        addJob(jobs, "comp_v001", "secret-1");
        VnJobList submitted;
        // vnerror() keeps its value between calls. Clearing it makes sure that the number and text
        // checked below come from this submission and not from the round before.
        vnerror().copy(VnError());
        EXPECT_FALSE(vnsubmit(jobs, submitted, 0));
        EXPECT_EQ(submitted.length(), 0);
        EXPECT_EQ(vnerror().integervalue(), old ? 100000 : 3057);
        EXPECT_EQ(vnerror().value().str(), "supervisor not accepting jobs.");

        VnJobGraph graph;
        auto* node = new VnJobNode();
        node->job().name(VnString("sim"));
        graph.jobs().push(node);
        VnJobGraph back;
        vnerror().copy(VnError());
        EXPECT_FALSE(vnsubmitgraph(graph, back));
        EXPECT_EQ(vnerror().value().str(), "supervisor not accepting jobs.");
    }
    EXPECT_EQ(jobCount(), before) << "nothing joined the farm";

    // Unset again: the same job is taken.
    sim().oldForms(false);
    // The loop above ends with the old peer form, so the current form is restored first. The mode
    // must then be lifted through the same administrator's call that set it.
    ASSERT_TRUE(vnsupervisorunsetmode(VnString("reject_submit")));
    VnJobList jobs;
    addJob(jobs, "comp_v001", "secret-1");
    VnJobList submitted;
    EXPECT_TRUE(vnsubmit(jobs, submitted, 0));
    EXPECT_EQ(submitted.length(), 1);
    EXPECT_EQ(jobCount(), before + 1);
}

TEST_F(SupervisorModesTest, ModeSetOnTheFarmAppliesToTheNextSubmission) {
    // Sets both bits directly in the farm's book, so no administrator's order is involved and
    // beAdmin is not needed.
    setMode(FarmBook::kRejectSubmit | FarmBook::kStopActivity);
    VnJobList jobs;
    addJob(jobs, "light_v002", "secret-2");
    VnJobList submitted;
    EXPECT_FALSE(vnsubmit(jobs, submitted, 1));
    EXPECT_EQ(vnerror().integervalue(), 3057);
    // The refused list is submitted again unchanged, which shows that the mode alone stood in its
    // way.
    setMode(0);
    EXPECT_TRUE(vnsubmit(jobs, submitted, 1));
}

TEST_F(SupervisorModesTest, EnforcePasswordRefusesJobsWithoutOne) {
    setMode(FarmBook::kEnforcePassword);
    const int before = jobCount();
    VnJobList jobs;
    // The acceptable job comes first on purpose. A farm taking jobs one at a time would already
    // have added it before meeting the second, and the count below would show it.
    addJob(jobs, "with_password", "secret-3");
    addJob(jobs, "without_password", "");
    VnJobList submitted;
    EXPECT_FALSE(vnsubmit(jobs, submitted, 0));
    EXPECT_EQ(vnerror().integervalue(), 3059);
    EXPECT_EQ(jobCount(), before) << "the whole list is refused";
    VnJobList good;
    addJob(good, "with_password", "secret-3");
    EXPECT_TRUE(vnsubmit(good, submitted, 0));
    EXPECT_EQ(submitted.length(), 1);
}

TEST_F(SupervisorModesTest, StopActivityStartsNothingNew) {
    beAdmin();
    ASSERT_TRUE(vnsupervisorsetmode(VnString("stop_activity")));
    // Free every worker: interrupt what runs.
    auto running = [this] {
        // The lock lasts only for the count, so tick can run between two counts without the test
        // holding it.
        auto lock = sim().lock();
        int n = 0;
        VnJobList& jobs = sim().state().jobs();
        for (int j = 0; j < jobs.length(); ++j) {
            for (int k = 0; k < jobs.get(j)->subjobs().length(); ++k) {
                n += jobs.get(j)->subjobs().get(k)->status().running() ? 1 : 0;
            }
        }
        return n;
    };
    {
        // This lock ends with the enclosing block. It has to be released before running() takes
        // the lock again.
        auto lock = sim().lock();
        VnJobList& jobs = sim().state().jobs();
        for (int j = 0; j < jobs.length(); ++j) {
            VnJob* job = jobs.get(j);
            for (int k = 0; k < job->subjobs().length(); ++k) {
                VnSubjob* s = job->subjobs().get(k);
                if (s->status().running()) {
                    // The instances go back to pending and do not end, so there is work waiting
                    // that could start as soon as the mode allows it.
                    sim().state().stopInstance(*job, *s, VnStatus::kPending, VnStatus::kPending);
                }
            }
        }
    }
    // Fatal, because with something still running the next zero check would say nothing about new
    // starts.
    ASSERT_EQ(running(), 0);
    sim().tick(5);
    EXPECT_EQ(running(), 0) << "held: nothing started";
    ASSERT_TRUE(vnsupervisorunsetmode(VnString("stop_activity")));
    sim().tick(5);
    // Work starting now proves that the earlier zero came from the mode and not from a lack of
    // pending instances or free workers.
    EXPECT_GT(running(), 0) << "released: pending instances start again";
}

}  // namespace
