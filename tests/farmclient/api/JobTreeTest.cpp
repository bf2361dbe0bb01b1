// What a job carries below its own fields, through vnjobinfo: child jobs
// (the jobs it submitted, their summaries following the children's own
// records), its package (what its job type needs to run), and its work
// items, instances and callbacks, each only when the query asks for it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CommandFarmFixture.h"
#include "api/VnApiCommands.h"
#include "api/VnApiJobs.h"
#include "api/VnApiSubmit.h"
#include "api/VnQuery.h"
#include "model/VnJobList.h"
#include "model/VnStatus.h"
#include "model/VnWork.h"

namespace {

// The tests compare three copies of the same facts: the record a query returned, the summary
// nested in a parent, and the farm's own record. Farm records are read under the lock, which is
// released before another query goes out.
class JobTreeTest : public CommandFarmTest {
protected:
    void configure(FarmSimOptions& o) override {
        CommandFarmTest::configure(o);
        // The tests expect exactly this many records from an unfiltered query, so the number must
        // change together with their checks.
        o.state.jobs = 200;
    }
    // Naming fields cuts the returned records down to them; a query that names none brings whole
    // records, so an empty list here would not mean "nothing".
    static VnQuery fields(std::initializer_list<const char*> names) {
        VnQuery q;
        for (const char* n : names) {
            q.fields().push(new VnField(VnString(n)));
        }
        return q;
    }
    // The farm's records by id, for comparison with what the query gave.
    const VnJob* farmJob(int id) { return sim().state().findJob(id); }
};

TEST_F(JobTreeTest, ParentsListTheirChildrenWhenAsked) {
    VnQuery q = fields({"id", "pid", "user", "status", "children"});
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    ASSERT_EQ(jobs.length(), 200);
    int parents = 0;
    int children = 0;
    // Taken only after the query has returned; it then covers the loop's look-ups, whose pointers
    // lead into the farm's own state.
    auto lock = sim().lock();
    for (int i = 0; i < jobs.length(); ++i) {
        VnJob* parent = jobs.get(i);
        if (parent->children().length() == 0) {
            continue;
        }
        ++parents;
        EXPECT_LE(parent->children().length(), 3);
        for (int k = 0; k < parent->children().length(); ++k) {
            // The summary came with the reply, while the child below is looked up in the farm by
            // the summary's id.
            const VnJob* summary = parent->children().get(k);
            const VnJob* child = farmJob(summary->id());
            ASSERT_NE(child, nullptr) << summary->id();
            ++children;
            EXPECT_EQ(child->pid(), parent->id());
            EXPECT_EQ(summary->pid(), parent->id());
            EXPECT_EQ(summary->user().str(), parent->user().str());
            EXPECT_EQ(summary->name().str(), child->name().str());
            // A summary with the right id could still carry an old state, so the status is
            // compared with the child's own record.
            EXPECT_EQ(summary->status().integervalue(), child->status().integervalue());
        }
    }
    // A realistic share: about one job in ten submits others.
    EXPECT_GE(parents, 5);
    // The upper bound catches a generator that turns too many of the 200 jobs into parents, the
    // lower one a farm with hardly a parent to test.
    EXPECT_LE(parents, 40);
    EXPECT_GE(children, parents);

    // Cut records carry no children unless asked; whole records do.
    VnQuery plain = fields({"id", "name"});
    VnJobList cut;
    // Released by hand because the farm has to work on its state to answer the next queries.
    lock.unlock();
    ASSERT_TRUE(vnjobinfo(plain, cut));
    int withChildren = 0;
    for (int i = 0; i < cut.length(); ++i) {
        withChildren += cut.get(i)->children().length() > 0 ? 1 : 0;
    }
    EXPECT_EQ(withChildren, 0);
    VnJobList whole;
    VnQuery all;
    ASSERT_TRUE(vnjobinfo(all, whole));
    int wholeParents = 0;
    for (int i = 0; i < whole.length(); ++i) {
        wholeParents += whole.get(i)->children().length() > 0 ? 1 : 0;
    }
    // The whole records must show the same number of parents as the query that named "children".
    EXPECT_EQ(wholeParents, parents);
}

TEST_F(JobTreeTest, AChildsSummaryFollowsTheChild) {
    int parentId = -1;
    int childId = -1;
    {
        auto lock = sim().lock();
        VnJobList& jobs = sim().state().jobs();
        // Both loop conditions test childId, so the search ends at the first match and the two ids
        // belong together.
        for (int i = 0; i < jobs.length() && childId < 0; ++i) {
            VnJob* j = jobs.get(i);
            for (int k = 0; k < j->children().length() && childId < 0; ++k) {
                VnJob* c = sim().state().findJob(j->children().get(k)->id());
                // The child must still be active, otherwise the kill would have no change of
                // status to show in the summary.
                if (c != nullptr && c->status().active()) {
                    parentId = j->id();
                    childId = c->id();
                    // The child is handed to the calling user in the farm's own record before the
                    // kill is sent as that user.
                    c->user(user());
                }
            }
        }
    }
    ASSERT_GT(childId, 0) << "no active child on the farm";
    VnCommand kill;
    kill.jobids().push(new VnJobId(childId));
    VnJobIdList killed;
    ASSERT_TRUE(vnkill(kill, killed));
    VnQuery q = fields({"id", "children"});
    // The id filter takes text, so the number is converted; exactly one record must come back.
    q.filters().push(new VnFilter(VnString("id"), VnString(std::to_string(parentId).c_str())));
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    ASSERT_EQ(jobs.length(), 1);
    bool seen = false;
    for (int k = 0; k < jobs.get(0)->children().length(); ++k) {
        const VnJob* s = jobs.get(0)->children().get(k);
        if (s->id() == childId) {
            seen = true;
            EXPECT_TRUE(s->status().killed()) << s->status().value().str();
        }
    }
    // Without this flag the test would pass if the child had dropped out of the parent's list, as
    // the status check would not run.
    EXPECT_TRUE(seen);
}

TEST_F(JobTreeTest, AJobSubmittedFromARunningJobBecomesItsChild) {
    usePrivateEnvironment();
    int parentId;
    {
        auto lock = sim().lock();
        // Only the id is kept from this block, because the lock ends with it and the submit must
        // reach the farm without it held.
        parentId = sim().state().jobs().get(0)->id();
    }
    VnJobList jobs;
    auto* job = new VnJob();
    job->name(VnString("spawned_render"));
    job->kind(VnString("cmdline"));
    job->pid(parentId);  // what VNJOBID gives a job submitted by a running job
    jobs.push(job);
    VnJobList submitted;
    ASSERT_TRUE(vnsubmit(jobs, submitted, 0));
    ASSERT_EQ(submitted.length(), 1);
    auto lock = sim().lock();
    VnJobList& children = sim().state().findJob(parentId)->children();
    // The parent may have had children before, so the count is only a lower bound and the new one
    // is looked for at the end of the list.
    ASSERT_GE(children.length(), 1);
    const VnJob* last = children.get(children.length() - 1);
    EXPECT_EQ(last->id(), submitted.get(0)->id());
    EXPECT_EQ(last->name().str(), "spawned_render");
}

TEST_F(JobTreeTest, PackagesDescribeWhatTheJobRuns) {
    VnQuery q = fields({"id", "prototype", "data"});
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    ASSERT_EQ(jobs.length(), 200);
    std::map<std::string, int> kinds;
    for (int i = 0; i < jobs.length(); ++i) {
        VnJob* j = jobs.get(i);
        ASSERT_GT(j->data().length(), 0) << j->id();
        // The package arrives encoded; decoding it gives indented text in which the keys below can
        // be searched.
        const std::string text = vndecodepackage(j->data()).str();
        const std::string type = j->prototype().str();
        ++kinds[type];
        SCOPED_TRACE(type + ":" + text);
        // The key depends on the job type: "cmdrange" must carry a command line, and the other
        // types a scene file, both with a path under /show/.
        EXPECT_NE(text.find(type == "cmdrange" ? "cmdline: /show/" : "scenefile: /show/"),
                  std::string::npos);
        EXPECT_NE(text.find("range: 1-"), std::string::npos);
        EXPECT_NE(text.find("outputs: \n   0: /show/"), std::string::npos);
        EXPECT_NE(text.find("resolution: \n   "), std::string::npos);
        EXPECT_NE(text.find("width: "), std::string::npos);
    }
    // Counting by type shows that the loop met at least three different ones, so both branches of
    // the check above had a chance to run.
    EXPECT_GE(kinds.size(), 3u);
    // Without "data" the package stays at the supervisor.
    VnQuery plain = fields({"id"});
    VnJobList cut;
    ASSERT_TRUE(vnjobinfo(plain, cut));
    EXPECT_EQ(cut.get(0)->data().length(), 0);
}

TEST_F(JobTreeTest, NestedListsComeWhenTheirFieldsAreAsked) {
    // The fields the GUI's refresh of one job asks for its nested records.
    VnQuery q = fields({"id", "dependency", "work", "subjobs", "callbacks", "data"});
    // A generated farm makes a job's work items when they are first asked
    // for: a list without them leaves them unmade, one with them has them.
    auto folded = [this] {
        auto lock = sim().lock();
        return sim().state().foldedAgendas();
    };
    const std::size_t unmade = folded();
    // With nothing left unmade at the start, the comparisons below would prove nothing.
    ASSERT_GT(unmade, 0u);
    VnQuery list = fields({"id", "name", "todo", "todotally"});
    VnJobList names;
    ASSERT_TRUE(vnjobinfo(list, names));
    EXPECT_EQ(folded(), unmade);
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    EXPECT_EQ(folded(), 0u);
    // Neither query has a filter or an order, so the two lists are compared position by position,
    // with the ids checked first.
    ASSERT_EQ(jobs.length(), names.length());
    for (int i = 0; i < jobs.length(); ++i) {
        ASSERT_EQ(jobs.get(i)->id(), names.get(i)->id());
        // The count given before the items existed must match the number of items made afterwards.
        EXPECT_EQ(jobs.get(i)->agenda().length(), names.get(i)->todo()) << jobs.get(i)->id();
    }
    ASSERT_GT(jobs.length(), 0);
    VnJob* j = jobs.get(0);
    auto lock = sim().lock();
    VnJob* farm = sim().state().findJob(j->id());
    EXPECT_EQ(j->agenda().length(), sim().state().agenda(*farm).length());
    EXPECT_GT(j->agenda().length(), 0);
    EXPECT_EQ(j->subjobs().length(), farm->subjobs().length());
    EXPECT_EQ(j->callbacks().length(), farm->callbacks().length());
    EXPECT_EQ(j->agenda().get(0)->name().str(), sim().state().agenda(*farm).get(0)->name().str());
    lock.unlock();
    VnQuery none = fields({"id", "name"});
    VnJobList cut;
    ASSERT_TRUE(vnjobinfo(none, cut));
    EXPECT_EQ(cut.get(0)->agenda().length(), 0);
    EXPECT_EQ(cut.get(0)->subjobs().length(), 0);
    // Fields left out leave their nested lists empty, although the farm has the items by now.
    EXPECT_EQ(cut.get(0)->callbacks().length(), 0);
}

}  // namespace
