/*
 * Drives the submission calls for jobs, graphs, callbacks and posts, and the variable calls,
 * against a simulated farm, checking both what the caller gets back and what the supervisor
 * received. The fixture builds on the shared command farm and then moves to a private environment.
 * To force a failure, a test swaps the simulator's answer for a message tag with one of the reply
 * functions below, then reads vnerror() or the captured stderr. The farm's jobs and the book of
 * received messages are read under sim().lock(), in scopes that hold no client call. The decoding
 * test at the end needs no farm.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CommandFarmFixture.h"
#include "api/VnApiRunning.h"
#include "api/VnApiSubmit.h"
#include "api/VnProcessEnv.h"
#include "config/VnConfig.h"
#include "config/VnEnv.h"
#include "core/VnOldError.h"
#include "model/VnCallback.h"
#include "model/VnJobLink.h"
#include "model/VnJobNode.h"
#include "model/VnPost.h"
#include "model/VnWork.h"

namespace {

// Bit in a job's flags that asks vnsubmit to split off part of the agenda as a separate job. On
// arrival it is still set on the split-off job and cleared on the remainder.
constexpr int kPAgendaFlag = 0x8000;

// Builds a job on the heap; the tests push it into a list and do not delete it themselves. Agenda
// items keep the order of the initializer list, which the split tests need when they expect the
// first, last and middle item.
VnJob* newJob(const char* name, std::initializer_list<const char*> agenda) {
    auto* job = new VnJob();
    job->name(VnString(name));
    job->kind(VnString("cmdline"));
    for (const char* item : agenda) {
        auto* w = new VnWork();
        w->name(VnString(item));
        job->agenda().push(w);
    }
    return job;
}

// Reads the item names in agenda order. The cast gives access to agenda() on jobs that come out of
// the simulator's const records; the job itself is not changed.
std::vector<std::string> agendaOf(const VnJob& job) {
    std::vector<std::string> out;
    VnJob& j = const_cast<VnJob&>(job);
    for (int i = 0; i < j.agenda().length(); ++i) {
        out.push_back(j.agenda().get(i)->name().str());
    }
    return out;
}

// Refusal tag with no content, which vnsubmit turns into error 2051.
void replyRefused(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kRefused);
}
// A normal reply tag but no content: vnsubmit reports 2052, and a graph submission prints that the
// data was blank.
void replyBlank(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(200);
}
// Leaves the tag alone and answers with a list of the wrong class. The calls report that class by
// its code, 55.
void replyStrings(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.content(new VnStringList());
}
// An error reply that carries its own text. The client keeps the text and files it under code
// 100000.
void replyError(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("supervisor not accepting")));
}
// Answers the configuration request, tag 111, with a limit of two p-agenda items.
void replyAgendaMaxTwo(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    auto* c = new VnConfig();
    c->name(VnString("supervisor"));
    c->option(VnString("supervisor_p_agenda_max"), VnString("2"));
    reply.content(c);
}
// Lives as long as the test program, so the test that counts with it sets it to zero first.
int gWorkerSets = 0;
// Leaves the reply untouched, which vnsetvariable accepts as success.
void workerSet(FarmSim&, VnMessage&, VnMessage&, const FarmSimPeer&) {
    ++gWorkerSets;
}

class VnApiSubmitTest : public CommandFarmTest {
protected:
    // A fatal failure inside the base SetUp only returns from that function, so it has to be asked
    // for here before the environment is changed.
    void SetUp() override {
        CommandFarmTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        usePrivateEnvironment();
    }
    // Resets the debug setting that the dry-run test makes, so that it does not carry over into
    // the next test.
    void TearDown() override {
        vn_debug(VnString());
        CommandFarmTest::TearDown();
    }
    // The jobs as they arrived at the supervisor under tag.
    const VnJobList* sent(int tag) { return book().last<VnJobList>(tag); }
};

TEST_F(VnApiSubmitTest, SubmittedJobsJoinTheFarmWithNewIds) {
    VnJobList jobs;
    jobs.push(newJob("shot_010_comp", {"1", "2"}));
    // A recognisable text whose beginning is searched for at the end, in stderr and in the debug
    // text. The submitted job handed back must carry no password at all.
    jobs.get(0)->password(VnString("pa55-w0rd-secret"));
    VnJobList submitted;
    int next;
    {
        auto lock = sim().lock();
        // Read before the submission, because the new job takes exactly this id.
        next = sim().state().nextJobId();
    }
    std::string err = stderrOf([&] { EXPECT_TRUE(vnsubmit(jobs, submitted, 0)); });
    ASSERT_EQ(submitted.length(), 1);
    EXPECT_EQ(submitted.get(0)->id(), next);
    EXPECT_EQ(submitted.get(0)->name().str(), "shot_010_comp");
    EXPECT_EQ(submitted.get(0)->password().length(), 0);
    {
        auto lock = sim().lock();
        ASSERT_NE(job(next), nullptr);
        EXPECT_EQ(job(next)->user(), user());
        EXPECT_EQ(book().received(200), 1);
    }
    // A flagged submission travels under 232; the list is appended to.
    ASSERT_TRUE(vnsubmit(jobs, submitted, 1));
    EXPECT_EQ(submitted.length(), 2);
    {
        auto lock = sim().lock();
        EXPECT_EQ(book().received(232), 1);
    }
    // err covers the first submission only, since stderrOf wrapped that call alone.
    EXPECT_EQ(err.find("pa55"), std::string::npos);
    EXPECT_EQ(debugText().find("pa55"), std::string::npos);
}

// A job without a parent takes pid 4711 and pgrp 815 from the environment, while the job that
// already has pid 12 keeps it. The checks read jobs and not submitted: vnsubmit fills in the
// caller's own objects.
TEST_F(VnApiSubmitTest, RunningJobIdsComeFromTheEnvironment) {
    environment("VNJOBID", "4711");
    environment("VNPGRPID", "815");
    VnJobList jobs;
    jobs.push(newJob("child", {"1"}));
    jobs.push(newJob("kept", {"1"}));
    jobs.get(1)->pid(12);
    VnJobList submitted;
    ASSERT_TRUE(vnsubmit(jobs, submitted, 0));
    EXPECT_EQ(jobs.get(0)->pid(), 4711);
    EXPECT_EQ(jobs.get(0)->pgrp(), 815);
    EXPECT_EQ(jobs.get(1)->pid(), 12);
}

// Without named p-agenda items the flag makes vnsubmit choose: from 1 to 5 it takes the first, the
// last and the middle one, giving 1, 5, 3 in that order. Items 2 and 4 stay behind. The split-off
// job is placed ahead of the remainder, so one job goes in and two arrive.
TEST_F(VnApiSubmitTest, PAgendaSplitTakesFirstLastAndMiddleItems) {
    VnJobList jobs;
    jobs.push(newJob("five", {"1", "2", "3", "4", "5"}));
    jobs.get(0)->flags(kPAgendaFlag);
    VnJobList submitted;
    ASSERT_TRUE(vnsubmit(jobs, submitted, 0));
    auto lock = sim().lock();
    const VnJobList* arrived = sent(200);
    ASSERT_NE(arrived, nullptr);
    ASSERT_EQ(arrived->length(), 2);
    EXPECT_EQ(agendaOf(*arrived->get(0)), (std::vector<std::string>{"1", "5", "3"}));
    EXPECT_NE(arrived->get(0)->flags() & kPAgendaFlag, 0);
    // The job set neither p_agenda_priority nor p_agenda_cpus. The priority then arrives as -1,
    // and the cpu count equals the three items taken.
    EXPECT_EQ(arrived->get(0)->priority(), -1);
    EXPECT_EQ(arrived->get(0)->cpus(), 3);
    EXPECT_EQ(agendaOf(*arrived->get(1)), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(arrived->get(1)->flags() & kPAgendaFlag, 0);
    // The caller's job was split in place; the split-off job was the call's.
    EXPECT_EQ(jobs.length(), 1);
    EXPECT_EQ(agendaOf(*jobs.get(0)), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(submitted.length(), 2);
    // A split has to know the supervisor's limit, which costs one configuration request under tag
    // 111.
    EXPECT_EQ(sim().served(111), 1);
}

// Three jobs arrive as five, each split-off job directly ahead of its remainder. Of two items both
// are taken, so the remainder arrives with an empty agenda but is still sent. The job with a named
// item gives up only item 2 and keeps 1 and 3. It is split without the flag being set, as the
// named item is enough.
TEST_F(VnApiSubmitTest, PAgendaSplitOfTwoItemsAndOfNamedItems) {
    VnJobList jobs;
    jobs.push(newJob("two", {"a", "b"}));
    jobs.get(0)->flags(kPAgendaFlag);
    jobs.get(0)->p_agenda_priority(90);
    VnJob* named = newJob("named", {"1", "2", "3"});
    auto* w = new VnWork();
    w->name(VnString("2"));
    named->p_agenda().push(w);
    // An explicit cpu count wins over the number of items: the split-off job holds one item and
    // arrives with 4 cpus.
    named->p_agenda_cpus(4);
    jobs.push(named);
    jobs.push(newJob("plain", {"x"}));
    VnJobList submitted;
    ASSERT_TRUE(vnsubmit(jobs, submitted, 0));
    auto lock = sim().lock();
    const VnJobList* arrived = sent(200);
    ASSERT_EQ(arrived->length(), 5);
    EXPECT_EQ(agendaOf(*arrived->get(0)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(arrived->get(0)->priority(), 90);
    EXPECT_EQ(agendaOf(*arrived->get(1)), std::vector<std::string>{});
    EXPECT_EQ(agendaOf(*arrived->get(2)), std::vector<std::string>{"2"});
    EXPECT_EQ(arrived->get(2)->cpus(), 4);
    EXPECT_EQ(agendaOf(*arrived->get(3)), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(agendaOf(*arrived->get(4)), std::vector<std::string>{"x"});
    // One look at the supervisor's configuration for the whole call.
    EXPECT_EQ(sim().served(111), 1);
}

// There is nothing to split in an empty agenda, so the job goes out as it is and the supervisor's
// limit is not even requested.
TEST_F(VnApiSubmitTest, PAgendaItemsWithoutAgendaAreSentUnsplit) {
    VnJobList jobs;
    jobs.push(newJob("empty", {}));
    auto* w = new VnWork();
    w->name(VnString("1"));
    jobs.get(0)->p_agenda().push(w);
    VnJobList submitted;
    ASSERT_TRUE(vnsubmit(jobs, submitted, 0));
    auto lock = sim().lock();
    EXPECT_EQ(sent(200)->length(), 1);
    EXPECT_EQ(sim().served(111), 0);
}

// Three named items against a limit of two: the job is dropped with a message, not trimmed to fit.
// The call still returns true, because the other job is sent, so a caller learns of the dropped
// one from stderr and from the list of submitted jobs.
TEST_F(VnApiSubmitTest, TooManyPAgendaItemsLeaveTheJobOut) {
    sim().handle(111, replyAgendaMaxTwo);
    VnJobList jobs;
    VnJob* greedy = newJob("greedy", {"1", "2", "3", "4"});
    for (const char* n : {"1", "2", "3"}) {
        auto* w = new VnWork();
        w->name(VnString(n));
        greedy->p_agenda().push(w);
    }
    jobs.push(greedy);
    jobs.push(newJob("modest", {"1"}));
    VnJobList submitted;
    bool ok = false;
    const std::string err = stderrOf([&] { ok = vnsubmit(jobs, submitted, 0); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(err,
              "ERROR: job (name[\"greedy\"]) has requested more p-agenda items[3] than the "
              "supervisor allows "
              "(supervisor_p_agenda_max[2])... job NOT submitted\n");
    auto lock = sim().lock();
    ASSERT_EQ(sent(200)->length(), 1);
    EXPECT_EQ(sent(200)->get(0)->name().str(), "modest");
}

TEST_F(VnApiSubmitTest, DryRunWithADebugFileSendsNothing) {
    vn_debug(VnString((folder() + "/dry.run").c_str()));
    VnJobList jobs;
    jobs.push(newJob("dry", {"1"}));
    VnJobList submitted;
    // The return value is true just as for a real submission; only the count of served requests
    // tells the two apart.
    EXPECT_TRUE(vnsubmit(jobs, submitted, 0));
    EXPECT_EQ(sim().served(200), 0);
}

TEST_F(VnApiSubmitTest, SubmissionFailuresKeepTheirError) {
    VnJobList jobs;
    jobs.push(newJob("someone_elses", {"1"}));
    jobs.get(0)->user(VnString("not_me_at_all"));
    VnJobList submitted;
    // The supervisor refuses jobs in another user's name.
    EXPECT_FALSE(vnsubmit(jobs, submitted, 0));
    EXPECT_EQ(vnerror().integervalue(), 3058);
    // Back to the caller's own name, so that the failures below come from the reply handlers and
    // not from the name check.
    jobs.get(0)->user(user());

    const struct {
        FarmSimHandlerFn handler;
        int code;
        const char* message;
    } cases[] = {
        {replyRefused, 2051, "unspecifed error"},
        {replyError, 100000, "supervisor not accepting"},
        {replyBlank, 2052, "ERROR: data returned blank"},
        {replyStrings, 2053, "general error"},
    };
    for (const auto& c : cases) {
        sim().handle(200, c.handler);
        // Wipes the previous round's error, so that a call which sets none cannot be judged by an
        // old one.
        vnerror().copy(VnError());
        std::string err = stderrOf([&] { EXPECT_FALSE(vnsubmit(jobs, submitted, 0)) << c.code; });
        EXPECT_EQ(err, "") << c.code;
        EXPECT_EQ(vnerror().integervalue(), c.code);
        EXPECT_EQ(vnerror().value().str(), c.message);
    }
    VnString idText;
    // Depends on the order of the table: the wrong-class reply comes last, so its error is still
    // held. The code of the class that arrived sits in the ID placeholder, while the message only
    // says "general error".
    EXPECT_TRUE(vnerror().placeholders().get(VnString("ID"), idText));
    EXPECT_EQ(idText.str(), "55");
    EXPECT_EQ(submitted.length(), 0);

    // A supervisor that is gone: the conversation's own error is kept.
    sim().stop();
    vnerror().copy(VnError());
    EXPECT_FALSE(vnsubmit(jobs, submitted, 0));
    // An error with nothing set reads -1, which is what was just copied in, so any other value was
    // left by the failed conversation.
    EXPECT_NE(vnerror().integervalue(), -1);
}

TEST_F(VnApiSubmitTest, GraphsOfJobs) {
    VnJobGraph graph;
    for (const char* name : {"sim", "render"}) {
        auto* node = new VnJobNode();
        node->job().name(VnString(name));
        graph.jobs().push(node);
    }
    VnJobGraph submitted;
    ASSERT_TRUE(vnsubmitgraph(graph, submitted));
    ASSERT_EQ(submitted.jobs().length(), 2);
    EXPECT_GT(submitted.jobs().get(1)->job().id(), 0);
    {
        auto lock = sim().lock();
        EXPECT_NE(job(submitted.jobs().get(0)->job().id()), nullptr);
    }
    // Graphs travel under tag 1100. Unlike vnsubmit, which stayed silent for the same replies,
    // vnsubmitgraph prints its complaint to stderr.
    sim().handle(1100, replyStrings);
    std::string err = stderrOf([&] { EXPECT_FALSE(vnsubmitgraph(graph, submitted)); });
    EXPECT_EQ(err, "ERROR: list object returned invalid. - 55\n");
    sim().handle(1100, replyBlank);
    err = stderrOf([&] { EXPECT_FALSE(vnsubmitgraph(graph, submitted)); });
    EXPECT_EQ(err, "ERROR: data returned blank\n");
    sim().handle(1100, replyError);
    EXPECT_FALSE(vnsubmitgraph(graph, submitted));
    EXPECT_EQ(vnerror().integervalue(), 100000);
}

// The farm compiles a graph: the job at the end of a link starts blocked,
// names the job it waits for, and runs once that one is complete.
TEST_F(VnApiSubmitTest, GraphJobsWaitForTheJobsTheyDependOn) {
    VnJobGraph graph;
    for (const char* label : {"sim", "render"}) {
        auto* node = new VnJobNode();
        // The link below refers to the jobs by label, so each node needs one before it can be
        // linked.
        node->job().label(VnString(label));
        node->job().name(VnString(label));
        node->job().priority(1);  // ahead of the farm's own jobs
        graph.jobs().push(node);
    }
    auto* link = new VnJobLink();
    link->startlabel(VnString("sim"));
    link->endlabel(VnString("render"));
    graph.links().push(link);
    VnJobGraph submitted;
    ASSERT_TRUE(vnsubmitgraph(graph, submitted));
    ASSERT_EQ(submitted.jobs().length(), 2);
    const int sim_id = submitted.jobs().get(0)->job().id();
    const int render_id = submitted.jobs().get(1)->job().id();
    // The link from sim to render becomes a dependency text on the render job, and it names the
    // other job by label, not by id.
    EXPECT_EQ(std::string(submitted.jobs().get(1)->job().dependency().value()), "done-job-sim");

    auto lock = sim().lock();
    EXPECT_TRUE(job(render_id)->status().blocked());
    EXPECT_FALSE(job(sim_id)->status().blocked());
    bool released = false;
    // Bounded at 200 ticks, so a job that is never released fails the assertion below instead of
    // looping for ever. Before each tick the waiting job must still be blocked or its predecessor
    // complete; a release that comes too early fails here.
    for (int i = 0; i < 200 && !released; ++i) {
        EXPECT_TRUE(job(render_id)->status().blocked() || job(sim_id)->status().complete());
        sim().state().tick(600);
        released = !job(render_id)->status().blocked();
    }
    ASSERT_TRUE(released);
    EXPECT_TRUE(job(sim_id)->status().complete());
    // The job may move on within the tick that released it, so any of the three states will do.
    EXPECT_TRUE(job(render_id)->status().pending() || job(render_id)->status().running() ||
                job(render_id)->status().complete());
}

TEST_F(VnApiSubmitTest, CallbacksAndPosts) {
    const int id = ownJob(0);
    VnCallbackList callbacks;
    auto* cb = new VnCallback();
    cb->pid(id);
    cb->triggers(VnString("complete-job-self"));
    callbacks.push(cb);
    VnCallbackList submitted;
    ASSERT_TRUE(vnsubmitcallback(callbacks, submitted));
    ASSERT_EQ(submitted.length(), 1);
    EXPECT_EQ(submitted.get(0)->id(), 1);  // after the seeded callback 0
    {
        auto lock = sim().lock();
        // The callback the job was seeded with, plus the new one.
        EXPECT_EQ(job(id)->callbacks().length(), 2);
    }
    // The same callback, now aimed at a job the user does not own, gets the code that vnsubmit
    // gives for a job in another user's name.
    callbacks.get(0)->pid(foreignJob(1));
    EXPECT_FALSE(vnsubmitcallback(callbacks, submitted));
    EXPECT_EQ(vnerror().integervalue(), 3058);

    VnPostList posts;
    posts.push(new VnPost());
    EXPECT_TRUE(vnsubmitpost(posts));
    // Posts share tag 1100 with graphs, so the same handler makes them fail.
    sim().handle(1100, replyError);
    EXPECT_FALSE(vnsubmitpost(posts));
    sim().stop();
    const std::string err = stderrOf([&] { EXPECT_FALSE(vnsubmitpost(posts)); });
    EXPECT_EQ(err, "");
}

TEST_F(VnApiSubmitTest, VariablesBySupervisorAndWorker) {
    VnVariable v(12);
    v.name(VnString("SHOT"));
    v.value(VnString("sh010"));
    v.cls(kVnVarGlobal);
    ASSERT_TRUE(vnsetvariable(v));
    // Repeats the 12, the name and the class given to the variable above.
    VnVariableId id(12, VnString("SHOT"));
    id.cls(kVnVarGlobal);
    VnVariable got;
    ASSERT_TRUE(vngetvariable(id, got));
    EXPECT_EQ(got.value().str(), "sh010");
    EXPECT_EQ(got.cls(), kVnVarGlobal);
    ASSERT_TRUE(vndeletevariable(id));
    EXPECT_FALSE(vngetvariable(id, got));  // gone: a reply without content

    // Host variables are set at the worker of this host, deleted on the
    // supervisor.
    gWorkerSets = 0;
    sim().handle(901, workerSet, FarmSimPeer::kWorker);
    v.cls(kVnVarHost);
    ASSERT_TRUE(vnsetvariable(v));
    EXPECT_EQ(gWorkerSets, 1);
    VnVariableId hostId(12, VnString("SHOT"));
    hostId.cls(kVnVarHost);
    // The count runs on through the whole test, so the difference is what shows this single
    // request.
    const int before = sim().served(902);
    ASSERT_TRUE(vndeletevariable(hostId));
    EXPECT_EQ(sim().served(902), before + 1);

    // An unknown class is refused before anything is sent.
    v.cls(3);
    ::testing::internal::CaptureStdout();
    // This complaint goes to stdout, which stderrOf would miss, hence the separate capture.
    EXPECT_FALSE(vnsetvariable(v));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "unidentified type!!!\n");
    id.cls(3);
    EXPECT_FALSE(vngetvariable(id, got));
    EXPECT_FALSE(vndeletevariable(id));

    // An error reply is a failure whose error is kept.
    sim().handle(901, replyError);
    // The class has to be a known one again, or the call would fail before it could meet the error
    // reply.
    v.cls(kVnVarJob);
    EXPECT_FALSE(vnsetvariable(v));
    EXPECT_EQ(vnerror().value().str(), "supervisor not accepting");
}

TEST(VnApiPackageText, DecodedListing) {
    EXPECT_EQ(vndecodepackage(VnString("")).str(), "\n");
    // After a leading newline each pair becomes a "name: value" line. The list under b is indented
    // by three spaces, and its items, having no names, are numbered from 0.
    EXPECT_EQ(vndecodepackage(VnString("(=(a=1)(b=(=x)(=y)))")).str(),
              "\na: 1\nb: \n   0: x\n   1: y\n");
    // Unnamed items at the top level are numbered in the same way; the second one holds a named
    // pair, printed one level further in.
    EXPECT_EQ(vndecodepackage(VnString("(=(=p)(=(k=v)))")).str(), "\n0: p\n1: \n   k: v\n");
    const std::string xml = vndecodepackagexml(VnString("(=(a=1))")).str();
    EXPECT_NE(xml.find("a"), std::string::npos) << xml;
    EXPECT_NE(xml.find("1"), std::string::npos) << xml;
}

}  // namespace
