// Commands and worker orders that end running instances give the workers'
// slots back: the "host.processors=used/total" of each worker counts only
// the instances still on it, and the freed slots take pending work again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "CommandFarmFixture.h"
#include "api/VnApiCommands.h"
#include "api/VnApiWorkerOrders.h"
#include "api/VnOrder.h"
#include "core/VnHostnameList.h"
#include "model/VnStatus.h"

namespace {

// Each check compares two independent views of the farm: the slot counts that workers report as
// text, and the instance records kept under jobs and workers. The helpers take the farm lock
// themselves, so the tests call them before taking the lock for their own closer look.
class InstanceSlotsTest : public CommandFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        CommandFarmTest::configure(o);
        o.state.instances = 2;
        o.state.workers = 3;
    }

    // Used processors of a worker, from its resources text.
    int used(const VnHost& h) const {
        // The result stays -1 when the text cannot be read. "host.processors=2/8" gives 2, whereas
        // "host.processors=2" yields one conversion instead of two and gives -1.
        int u = -1;
        int total = 0;
        const char* p = std::strstr(h.resources().value(), "host.processors=");
        if (p == nullptr || std::sscanf(p, "host.processors=%d/%d", &u, &total) != 2) {
            return -1;
        }
        return u;
    }
    // Used processors per worker, and the instances of every job that run.
    void census(std::map<std::string, int>& slots, int& running) {
        // One lock covers both walks, so the worker counts and the job counts describe the same
        // moment.
        auto lock = sim().lock();
        slots.clear();
        running = 0;
        FarmState& s = sim().state();
        for (int i = 0; i < s.hosts().length(); ++i) {
            const VnHost* h = s.hosts().get(i);
            slots[h->name().str()] = used(*h);
            // An unreadable resources text fails here too, since -1 cannot equal a list length.
            EXPECT_EQ(used(*h), h->subjobs().length()) << h->name().str();
        }
        for (int j = 0; j < s.jobs().length(); ++j) {
            VnJob* job = s.jobs().get(j);
            for (int k = 0; k < job->subjobs().length(); ++k) {
                // Counted from the job side without looking at the workers, which makes it a real
                // cross-check for the sum of the slots.
                running += job->subjobs().get(k)->status().running() ? 1 : 0;
            }
        }
    }
    int totalUsed() {
        std::map<std::string, int> slots;
        int running = 0;
        census(slots, running);
        int sum = 0;
        for (const auto& kv : slots) {
            sum += kv.second;
        }
        EXPECT_EQ(sum, running) << "every running instance holds exactly one slot";
        return sum;
    }
    // A job with a running instance, handed to this process's user; its id
    // and the worker of that instance.
    int runningJob(VnString& host, int& sub) {
        // The farm advances first because an earlier case may have ended instances, and pending
        // ones need a step to start.
        sim().tick(1);
        auto lock = sim().lock();
        FarmState& s = sim().state();
        for (int j = 0; j < s.jobs().length(); ++j) {
            VnJob* job = s.jobs().get(j);
            for (int k = 0; k < job->subjobs().length(); ++k) {
                VnSubjob* i = job->subjobs().get(k);
                if (i->status().running()) {
                    job->user(user());
                    host = i->host();
                    sub = i->id();
                    return job->id();
                }
            }
        }
        ADD_FAILURE() << "nothing runs on the farm";
        // ADD_FAILURE does not leave the function, so the caller's ASSERT_GT(id, 0) is what ends
        // the test.
        return -1;
    }
    int usedOn(const VnString& host) {
        auto lock = sim().lock();
        const VnHost* h = sim().state().findHost(host);
        return h ? used(*h) : -1;
    }
};

// The table runs one check over commands that differ in target and in the status they leave: a
// killed instance stays killed, while an interrupted, preempted, migrated or requeued one waits as
// pending.
TEST_F(InstanceSlotsTest, KillAndInterruptGiveTheSlotBack) {
    const struct {
        const char* what;
        bool (*fn)(VnCommand&, VnJobIdList&);
        bool wholeJob;
        int instanceStatus;
    } cases[] = {
        {"kill instance", vnkill, false, VnStatus::kKilled},
        {"interrupt instance", vninterrupt, false, VnStatus::kPending},
        {"preempt instance", vnpreempt, false, VnStatus::kPending},
        {"migrate instance", vnmigrate, false, VnStatus::kPending},
        {"requeue job", vnrequeue, true, VnStatus::kPending},
        {"kill job", vnkill, true, VnStatus::kKilled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VnString host;
        int sub = -1;
        const int id = runningJob(host, sub);
        ASSERT_GT(id, 0);
        // Both counts are read after the tick inside runningJob, and no tick follows before they
        // are compared, so a freed slot cannot be refilled in between.
        const int before = usedOn(host);
        const int totalBefore = totalUsed();
        ASSERT_GT(before, 0);
        VnCommand command;
        command.jobids().push(c.wholeJob ? new VnJobId(id) : new VnJobId(id, sub));
        VnJobIdList reached;
        ASSERT_TRUE(c.fn(command, reached));
        // The command reports one id even when it names a whole job, not one for each instance.
        ASSERT_EQ(reached.length(), 1);
        EXPECT_LT(usedOn(host), before);
        // Only a drop is required, not a drop of exactly one, because a whole-job command may end
        // several instances at once.
        EXPECT_LT(totalUsed(), totalBefore);
        auto lock = sim().lock();
        const VnSubjob* i = sim().state().findSubjob(id, sub);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->status().integervalue(), c.instanceStatus);
        // No work item is left running without an instance to run it.
        VnJob* job = sim().state().findJob(id);
        const VnWorkList& work = sim().state().agenda(*job);
        // Items held by the job's other instances may go on running when a single instance was
        // named, so only those with this instance's id are checked.
        for (int k = 0; k < work.length(); ++k) {
            const VnWork* w = work.get(k);
            if (w->subid() == sub) {
                EXPECT_FALSE(w->status().running()) << w->name().str();
            }
        }
    }
}

TEST_F(InstanceSlotsTest, FreedSlotsTakePendingWorkAgain) {
    VnString host;
    int sub = -1;
    const int id = runningJob(host, sub);
    ASSERT_GT(id, 0);
    VnCommand command;
    command.jobids().push(new VnJobId(id, sub));
    VnJobIdList reached;
    ASSERT_TRUE(vninterrupt(command, reached));
    // The step between the interrupt and the check lets the farm hand out the freed slot.
    sim().tick(1);
    // The interrupted instance (or another pending one) is started again.
    EXPECT_GT(usedOn(host), 0);
    // Called for the comparisons inside it; the returned sum is not needed.
    totalUsed();
}

TEST_F(InstanceSlotsTest, WorkerShutdownAndRebootStopTheInstancesOnIt) {
    beAdmin();
    for (const bool reboot : {false, true}) {
        SCOPED_TRACE(reboot ? "reboot" : "shutdown");
        VnString host;
        int sub = -1;
        const int id = runningJob(host, sub);
        ASSERT_GT(id, 0);
        VnOrder o;
        auto* f = new VnFilter(VnString("name"));
        f->fields().push(new VnField(host));
        o.filters().push(f);
        VnHostnameList reached;
        ASSERT_TRUE(reboot ? vnworkerreboot(o, reached) : vnworkershutdown(o, reached));
        // Exactly 0 also shows that the worker is still listed with a readable resources text,
        // since either one missing would give -1.
        EXPECT_EQ(usedOn(host), 0);
        totalUsed();
        auto lock = sim().lock();
        // Stopping the worker puts the instance back to pending instead of ending it as killed.
        EXPECT_TRUE(sim().state().findSubjob(id, sub)->status().pending());
        EXPECT_EQ(sim().state().findHost(host)->subjobs().length(), 0);
    }
}

}  // namespace
