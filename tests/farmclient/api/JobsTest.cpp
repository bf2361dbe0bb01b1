// Job and worker queries end to end against the simulated farm over
// loopback: the frame's hand-over, the reply checks with their exact lines,
// error replies into vnerror(), and the shared state.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ApiFarm.h"
#include "api/VnApiJobs.h"
#include "api/VnQuery.h"
#include "core/VnList.h"
#include "core/VnOldError.h"
#include "model/VnAssignmentList.h"
#include "model/VnDuty.h"
#include "model/VnDutyList.h"
#include "model/VnHost.h"
#include "model/VnHostList.h"
#include "model/VnJob.h"
#include "model/VnJobList.h"
#include "model/VnSupeList.h"

namespace {

// Replies that a misbehaving or refusing supervisor sends.
void oldErrorReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // The error text travels in a VnOldError here, which is given no code of its own; the table
    // below expects 100000 for it.
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("no such table: jobs")));
}
void errorRecordReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(VnMessage::kErrorReply);
    // The same kind of refusal, carried by a VnError record; its text is what must reach
    // vnerror().
    VnError* e = new VnError(VnError::kReplyText);
    e->set(VnString("ERROR"), VnString("query refused"));
    reply.content(e);
}
void bareErrorReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // No content at all, so the caller has to supply both the code and the message itself.
    reply.tag(VnMessage::kErrorReply);
}
void blankReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // An ordinary reply tag with nothing behind it, which differs from an error reply and has its
    // own line on standard error.
    reply.tag(2);
}
void hostListReply(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    reply.tag(2);
    // A well-formed list of the wrong type for a job query, to reach the type check and not the
    // blank check.
    reply.content(new VnHostList());
}

// The three forms of an error reply and what the last error becomes.
struct ErrorCase {
    FarmSimHandlerFn fn;
    int code;
    const char* message;
};
// The order matters: the bare reply comes last, and tests that loop over the table expect its code
// 2051 to be still in place afterwards.
const ErrorCase kErrorCases[] = {
    {oldErrorReply, 100000, "no such table: jobs"},
    {errorRecordReply, 100000, "query refused"},
    {bareErrorReply, 2051, "unspecifed error"},
};

// Tests steer the simulated farm by installing a reply function for a message number, then look at
// three results of the call: its return value, the caller's list and the thread's last error.
// StdStreams captures the printed lines where those matter.
class JobsTest : public ApiFarmTest {
protected:
    VnQuery allJobs() { return VnQuery(); }

    int farmJobs() {
        auto lock = sim().lock();
        return sim().state().jobs().length();
    }

    // Runs vnjobinfo with the given farm behaviour and returns the lines.
    bool jobinfoWith(FarmSimHandlerFn fn, StdStreams& io, VnJobList& jobs) {
        // The reply function stays installed after the call, so a test that wants normal answers
        // again must set it back to nullptr.
        sim().handle(100, fn);
        VnQuery q;
        // Capturing starts right before the call and ends right after it, so that exact
        // comparisons of the text see only what the query printed.
        io.start();
        const bool ok = vnjobinfo(q, jobs);
        io.stop();
        return ok;
    }
};

TEST_F(JobsTest, JobInfoHandsOverEveryJobAndAppendsOnTheSecondCall) {
    VnQuery q;
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    ASSERT_EQ(jobs.length(), farmJobs());
    std::set<int> ids;
    for (int i = 0; i < jobs.length(); ++i) {
        ids.insert(jobs.get(i)->id());
        EXPECT_GT(jobs.get(i)->name().length(), 0);
    }
    // A set drops repeated ids, so equal sizes mean that no job was handed over twice.
    EXPECT_EQ(static_cast<int>(ids.size()), farmJobs());

    const int first = jobs.get(0)->id();
    ASSERT_TRUE(vnjobinfo(q, jobs));
    EXPECT_EQ(jobs.length(), 2 * farmJobs());
    EXPECT_EQ(jobs.get(0)->id(), first);  // the earlier records stay in front
    // With n jobs on the farm, the second call fills positions n to 2n-1, and its first record is
    // the same job as the one at position 0.
    EXPECT_EQ(jobs.get(farmJobs())->id(), first);
}

TEST_F(JobsTest, QueryFiltersFieldsLimitAndOrderReachTheSupervisor) {
    VnQuery q;
    q.fields().push(new VnField(VnString("name")));
    q.fields().push(new VnField(VnString("priority")));
    q.filters().push(new VnFilter(VnString("id"), VnString(">=1003")));
    // Descending order makes the limit keep the four highest ids, which the loop verifies by
    // comparing neighbours.
    q.order_by(VnString("id DESC"));
    q.limit(4);
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    ASSERT_EQ(jobs.length(), 4);
    for (int i = 0; i < jobs.length(); ++i) {
        const VnJob& j = *jobs.get(i);
        // The id is filled in although only "name" and "priority" were asked for.
        EXPECT_GE(j.id(), 1003);
        if (i > 0) {
            EXPECT_LT(j.id(), jobs.get(i - 1)->id());
        }
        EXPECT_GT(j.name().length(), 0);
        EXPECT_EQ(j.user().length(), 0) << "a field not asked for stays empty";
    }
    // The request record is the caller's again and can be sent once more.
    EXPECT_EQ(q.filters().length(), 1);
    EXPECT_EQ(q.fields().length(), 2);
    VnJobList again;
    // Sending the same query again would fail or give another count if the first call had kept or
    // emptied its filters and fields.
    ASSERT_TRUE(vnjobinfo(q, again));
    EXPECT_EQ(again.length(), 4);
}

TEST_F(JobsTest, UnreachableSupervisorFailsWithTheLineAndKeepsTheList) {
    VnQuery q;
    VnJobList jobs;
    // A record placed beforehand shows that the failed call neither empties the list nor adds to
    // it.
    jobs.push(new VnJob());
    farmGone();
    // A short timeout keeps the wait for the missing supervisor brief.
    vnsettimeout(300);
    StdStreams io;
    io.start();
    const bool ok = vnjobinfo(q, jobs);
    io.stop();
    EXPECT_FALSE(ok);
    EXPECT_NE(io.err.find("ERROR: unable to contact supervisor.\n"), std::string::npos) << io.err;
    EXPECT_EQ(jobs.length(), 1);

    // Members without the line stay silent about it.
    VnHostList hosts;
    io.start();
    EXPECT_FALSE(vnhostinfo(q, hosts));
    io.stop();
    // Only this one line is ruled out; the check allows other text on standard error.
    EXPECT_EQ(io.err.find("ERROR: unable to contact supervisor."), std::string::npos);
}

TEST_F(JobsTest, ErrorRepliesAreRecordedByTheMembersThatExamineThem) {
    for (const ErrorCase& c : kErrorCases) {
        VnJobList jobs;
        StdStreams io;
        EXPECT_FALSE(jobinfoWith(c.fn, io, jobs));
        EXPECT_EQ(vnerror().integervalue(), c.code);
        EXPECT_EQ(vnerror().value().str(), c.message);
        EXPECT_EQ(jobs.length(), 0);
        // The error goes to vnerror() alone, with no line printed.
        EXPECT_EQ(io.err, "");
    }

    // A later success keeps the error.
    sim().handle(100, nullptr);
    VnQuery q;
    VnJobList jobs;
    ASSERT_TRUE(vnjobinfo(q, jobs));
    // The code left by the last table entry outlives a successful query, so callers must go by the
    // return value and not by vnerror().
    EXPECT_EQ(vnerror().integervalue(), 2051);
}

TEST_F(JobsTest, OrderQueriesRecordErrorRepliesAndAreSilentWhenUnreachable) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.message);
        // Both order queries get the same reply, each under its own message number.
        sim().handle(1002, c.fn);
        sim().handle(1003, c.fn);
        VnQuery q;
        VnJobList jobs;
        jobs.push(new VnJob());
        VnHostList hosts;
        StdStreams io;
        io.start();
        // Cleared before each of the two calls; otherwise the error from the job query would hide
        // a host query that recorded nothing.
        vnerror().copy(VnError());
        const bool jobsOk = vnjoborder(q, jobs);
        // Code and message are copied out now because the next reset overwrites them.
        const int jobCode = vnerror().integervalue();
        const std::string jobMessage = vnerror().value().str();
        vnerror().copy(VnError());
        const bool hostsOk = vnhostorder(q, hosts);
        io.stop();
        EXPECT_FALSE(jobsOk);
        EXPECT_EQ(jobCode, c.code);
        EXPECT_EQ(jobMessage, c.message);
        EXPECT_FALSE(hostsOk);
        EXPECT_EQ(vnerror().integervalue(), c.code);
        EXPECT_EQ(vnerror().value().str(), c.message);
        EXPECT_EQ(jobs.length(), 1) << "the caller's list is left as it was";
        EXPECT_EQ(hosts.length(), 0);
        EXPECT_EQ(io.err, "");
    }
    // Unreachable: false without a line, the last error untouched.
    farmGone();
    vnsettimeout(300);
    VnQuery q;
    VnJobList jobs;
    VnHostList hosts;
    StdStreams io;
    io.start();
    EXPECT_FALSE(vnjoborder(q, jobs));
    EXPECT_FALSE(vnhostorder(q, hosts));
    io.stop();
    EXPECT_EQ(io.err.find("unable to contact"), std::string::npos) << io.err;
    // Still the value from the last pass of the loop, which shows that the unreachable farm
    // recorded nothing of its own.
    EXPECT_EQ(vnerror().integervalue(), 2051);
}

TEST_F(JobsTest, BlankAndWrongRepliesFailWithTheirLines) {
    StdStreams io;
    VnJobList jobs;
    EXPECT_FALSE(jobinfoWith(blankReply, io, jobs));
    EXPECT_EQ(io.err, "ERROR: data returned blank\n");
    EXPECT_FALSE(jobinfoWith(hostListReply, io, jobs));
    // The blank line from the run before is not expected here, as each run captures its text
    // afresh.
    EXPECT_EQ(io.err, "ERROR: list object returned invalid. - 12\n");
    EXPECT_EQ(jobs.length(), 0);
}

TEST_F(JobsTest, HostInfoDoesNotExamineErrorReplies) {
    VnQuery q;
    VnJobList jobs;
    sim().handle(100, oldErrorReply);
    EXPECT_FALSE(vnjobinfo(q, jobs));
    // A known error is put in place first, so that the final check can tell "left alone" from
    // "recorded again".
    ASSERT_EQ(vnerror().integervalue(), 100000);

    sim().handle(101, errorRecordReply);
    VnHostList hosts;
    StdStreams io;
    io.start();
    EXPECT_FALSE(vnhostinfo(q, hosts));
    io.stop();
    // The error record is treated as a list of the wrong type, so only this line reports the
    // failure and the refusal's text is lost to the caller.
    EXPECT_EQ(io.err, "ERROR: list object returned invalid. - 175\n");
    EXPECT_EQ(vnerror().value().str(), "no such table: jobs");  // unchanged
}

TEST_F(JobsTest, LastErrorIsPerThread) {
    sim().handle(100, oldErrorReply);
    VnQuery q;
    VnJobList jobs;
    EXPECT_FALSE(vnjobinfo(q, jobs));
    int otherCode = 0;
    std::thread t([&otherCode] { otherCode = vnerror().integervalue(); });
    t.join();
    // The new thread starts with -1 and does not see the code recorded by the thread that ran the
    // query.
    EXPECT_EQ(otherCode, -1);
    EXPECT_EQ(vnerror().integervalue(), 100000);
}

TEST_F(JobsTest, HostDutySupervisorAndOrderQueries) {
    VnQuery q;
    VnHostList hosts;
    ASSERT_TRUE(vnhostinfo(q, hosts));
    {
        auto lock = sim().lock();
        EXPECT_EQ(hosts.length(), sim().state().hosts().length());
    }
    // Asking for no particular fields brings the workers' resources text as well.
    EXPECT_TRUE(hosts.get(0)->resources().length() > 0);

    VnHostList ordered;
    EXPECT_TRUE(vnhostorder(q, ordered));
    EXPECT_EQ(ordered.length(), hosts.length());

    VnJobList jobs;
    EXPECT_TRUE(vnjoborder(q, jobs));
    EXPECT_EQ(jobs.length(), farmJobs());

    VnDutyList duties;
    EXPECT_TRUE(vndutyinfo(duties));
    for (int i = 0; i < duties.length(); ++i) {
        // Duties stand for instances at work, so a finished or waiting one in this list would be
        // wrong.
        EXPECT_TRUE(duties.get(i)->subjob().status().active());
    }

    VnSupeList supes;
    ASSERT_TRUE(vnsupervisorinfo(supes));
    ASSERT_EQ(supes.length(), 1);
}

// Receiving duties through a sink hands them over one at a time. Those on the same worker must
// point to one common host record instead of each holding a copy.
TEST_F(JobsTest, RunningInstancesOfOneWorkerShareItsRecord) {
    struct Keep : VnRecordSink<VnDuty> {
        void begin() override { duties.clear(); }
        // Ownership passes to the sink, which keeps the duties alive for the comparisons after the
        // query.
        void take(std::unique_ptr<VnDuty> duty) override { duties.push_back(std::move(duty)); }
        std::vector<std::unique_ptr<VnDuty>> duties;
    } sink;
    ASSERT_TRUE(vndutyinfo(sink));
    // The farm's own record of each worker, as the reply carried it.
    std::map<std::string, const VnDuty*> first;
    // Duties on workers A, B, A, A leave two entries in the map and count two as shared. The map's
    // pointers stay valid because the sink owns the duties and is not changed any more.
    int shared = 0;
    for (const auto& duty : sink.duties) {
        const std::string name = duty->host().name().str();
        const auto at = first.find(name);
        if (at == first.end()) {
            first[name] = duty.get();
            continue;
        }
        // The shared pointers themselves are compared, since equal contents would not prove that
        // the record is shared.
        EXPECT_EQ(duty->sharedHost(), at->second->sharedHost()) << name;
        ++shared;
    }
    EXPECT_GT(shared, 0) << "no worker runs two instances";
    EXPECT_GT(first.size(), 1u);
}

TEST_F(JobsTest, WorkerQueriesAskTheWorkerItself) {
    VnHost host;
    // Old values are filled in beforehand to show that the reply overwrites them.
    host.name(VnString("stale"));
    host.groups(VnString("old,groups"));
    ASSERT_TRUE(vnworkerinfo(VnString("127.0.0.1"), host));
    EXPECT_NE(host.name().str(), "stale");
    EXPECT_NE(host.groups().str(), "old,groups");

    VnAssignmentList a;
    EXPECT_TRUE(vnassignmentinfo(VnString("127.0.0.1"), a));
    VnAssignmentList b;
    EXPECT_TRUE(vnworkerassign(VnString("127.0.0.1"), b));
    // Both calls ask the same worker and must agree on the number of assignments.
    EXPECT_EQ(a.length(), b.length());

    farmGone();
    vnsettimeout(300);
    StdStreams io;
    io.start();
    EXPECT_FALSE(vnassignmentinfo(VnString("127.0.0.1"), a));
    io.stop();
    // Unlike the supervisor's failure line, this one goes to standard output, so both streams are
    // checked.
    EXPECT_NE(io.out.find("Could not talk to worker\n"), std::string::npos) << io.out;
    EXPECT_EQ(io.err.find("Could not talk to worker"), std::string::npos);
}

// These settings need no farm, so the test runs without the fixture and puts back what it changed.
TEST(ApiStateTest, TimeoutSupervisorAndVersion) {
    vnsettimeout(0);
    // Zero removes an override, which makes this the value from the settings and the reference for
    // the checks below.
    const int fromSettings = vngettimeout();
    EXPECT_GT(fromSettings, 0);
    vnsettimeout(1234);
    EXPECT_EQ(vngettimeout(), 1234);
    vnsettimeout(-5);
    // A negative value works like zero: the 1234 set before is dropped and the settings apply
    // again.
    EXPECT_EQ(vngettimeout(), fromSettings);
    vnsettimeout(0);

    vnsetsupervisor(VnString("farmhead"));
    EXPECT_EQ(vngetsupervisor().str(), "farmhead");
    vnsetsupervisor(VnString());
    EXPECT_EQ(vngetsupervisor().length(), 0);

    EXPECT_EQ(vnversion().str(), "7.5-0");
    EXPECT_GT(vnthishostname().length(), 0);
    EXPECT_EQ(vnsleep(0), 0);
}

}  // namespace
