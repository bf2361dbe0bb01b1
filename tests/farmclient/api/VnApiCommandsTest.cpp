/*
 * Drives the job and work command calls against a simulated supervisor and checks three sides of
 * them: the returned bool, the ids handed back, and what the simulator recorded or changed. Some
 * tests first replace the simulator's handler for one command code with a canned reply, to see how
 * the client copes with errors, odd content and old peers. Farm state is read under the
 * simulator's lock once a call has returned, and failure reasons are read from vnerror(), which
 * outlives the call. The last tests need no farm, since they cover only the parsing of id texts
 * and the ranges of command codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFarmFixture.h"
#include "api/VnApiCommands.h"
#include "api/VnBumpCommand.h"
#include "core/VnOldError.h"
#include "core/VnStringList.h"
#include "model/VnStatus.h"

namespace {

// Renders ids as text so that an instance part such as ".1" takes part in a comparison. Order and
// duplicates are kept.
std::vector<std::string> textsOf(const VnJobIdList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.length(); ++i) {
        out.push_back(l.get(i)->value().str());
    }
    return out;
}

class VnApiCommandsTest : public CommandFarmTest {};

// Handlers that stand in for a supervisor answering oddly.
void replyOldErrorText(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // The error tag makes the client treat the reply as a failure. The old error is built from
    // text alone, and the tests expect it to surface under code 100000.
    reply.tag(VnMessage::kErrorReply);
    reply.content(new VnOldError(VnString("job 12 is locked by the wrangler")));
}
void replyRefused(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // A refusal is the tag alone, with no content; the client is expected to supply error 2054
    // itself.
    reply.tag(VnMessage::kRefused);
}
void replyJobIds(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // A bare id list where a current peer would send a VnResult. The failure table expects it to
    // be rejected, while the old-peer test expects the same reply to be accepted.
    auto* ids = new VnJobIdList();
    ids->push(new VnJobId(1));
    ids->push(new VnJobId(2));
    ids->push(new VnJobId(3));
    reply.content(ids);
}
void replyStrings(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // Content that is neither ids, nor a result, nor an error, for the old-peer case that succeeds
    // with nothing handed back.
    auto* l = new VnStringList();
    l->push(new VnString("x"));
    reply.content(l);
}
void replyBlank(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // Tagged with the code that vnshove sends but left without content, so the tag looks right and
    // only the missing data can fail the call.
    reply.tag(225);
}
void replyActionError(FarmSim&, VnMessage&, VnMessage& reply, const FarmSimPeer&) {
    // Carries a reached job and an error for the whole action at once, so a test can see that a
    // failed call still hands back job 77.
    auto* r = new VnResult();
    r->jobids().push(new VnJobId(77));
    r->error().value(3063);
    reply.content(r);
}

TEST_F(VnApiCommandsTest, RemoveSendsTheCallersCommandAndHandsBackTheRemovedJobs) {
    const int a = ownJob(0);
    const int b = ownJob(1);
    VnCommand command;
    command.jobids().push(new VnJobId(a));
    command.jobids().push(new VnJobId(b));
    // Set explicitly so that the same value can be looked for in the command the supervisor
    // received.
    command.restrictions(0);
    VnJobIdList removed;
    removed.push(new VnJobId(5));  // kept: the list is appended to

    std::string err;
    bool ok = false;
    // stderrOf returns the captured text, so the call's own result has to leave the lambda through
    // ok.
    err = stderrOf([&] { ok = vnremove(command, removed); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(err, "");
    EXPECT_EQ(idsOf(removed), (std::vector<int>{5, a, b}));
    // The caller's command keeps its targets and now has the action.
    EXPECT_EQ(command.action(), 201);
    EXPECT_EQ(idsOf(command.jobids()), (std::vector<int>{a, b}));

    // Held to the end of the test, because sent points at what the simulator recorded and is read
    // through that pointer.
    auto lock = sim().lock();
    // A null lookup means the job is gone from the farm, not merely marked as removed.
    EXPECT_EQ(job(a), nullptr);
    EXPECT_EQ(job(b), nullptr);
    const VnCommand* sent = book().last<VnCommand>(201);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->action(), 201);
    EXPECT_EQ(sent->restrictions(), 0);
    EXPECT_EQ(idsOf(sent->jobids()), (std::vector<int>{a, b}));
}

TEST_F(VnApiCommandsTest, EveryJobCommandTravelsUnderItsCodeAndChangesTheFarm) {
    // Each row pairs a call with the code it must travel under. A code appears in one row only,
    // which is why the received count can be expected to be exactly 1.
    const struct {
        bool (*fn)(VnCommand&, VnJobIdList&);
        int code;
        int status;  // the job's status afterwards; 0: not checked
    } cases[] = {
        {vnkill, 207, VnStatus::kKilled},
        {vninterrupt, 208, 0},
        {vnpreempt, 209, 0},
        {vnblock, 210, VnStatus::kBlocked},
        {vnunblock, 215, 0},
        {vnsuspend, 216, VnStatus::kSuspended},
        {vnresume, 217, 0},
        {vnrequeue, 219, VnStatus::kPending},
        {vnretry, 220, 0},
        {vnmigrate, 224, 0},
        {vnshove, 225, 0},
        {vnretire, 227, 0},
        {vnreset, 231, VnStatus::kPending},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new job for each row keeps the effect of one command, such as a kill, away from the
        // next. The 13 rows use indexes 0 to 12.
        const int id = ownJob(n++);
        // Built without an action; the check after the call shows that the function itself writes
        // the code into the caller's command.
        VnCommand command;
        command.jobids().push(new VnJobId(id));
        VnJobIdList reached;
        EXPECT_TRUE(c.fn(command, reached)) << c.code;
        EXPECT_EQ(idsOf(reached), std::vector<int>{id}) << c.code;
        EXPECT_EQ(command.action(), c.code);
        // Scoped to the loop body, so the lock is released before the next row sends its command.
        auto lock = sim().lock();
        EXPECT_EQ(book().received(c.code), 1) << c.code;
        if (c.status != 0) {
            EXPECT_EQ(job(id)->status().integervalue(), c.status) << c.code;
        }
    }
}

TEST_F(VnApiCommandsTest, InstanceIdsNameOneInstance) {
    const int id = ownJob(2);
    VnCommand command;
    // The second argument names instance 1 of the job, so only that instance may be killed.
    command.jobids().push(new VnJobId(id, 1));
    VnJobIdList reached;
    ASSERT_TRUE(vnkill(command, reached));
    // Compared as text because the job number alone would not show which instance was reached. For
    // job 40 the expected text would be "40.1".
    EXPECT_EQ(textsOf(reached), std::vector<std::string>{std::to_string(id) + ".1"});
    auto lock = sim().lock();
    EXPECT_NE(job(id)->status().integervalue(), VnStatus::kKilled);  // the job lives on
}

TEST_F(VnApiCommandsTest, FiltersSelectJobsOnTheSupervisor) {
    // A filter can match jobs of other owners, and those come back as faults for a
    // non-administrator.
    beAdmin();
    VnString name;
    {
        // The name is copied out in its own scope so that the lock is free again when the command
        // is sent.
        auto lock = sim().lock();
        name = sim().state().jobs().get(3)->name();
    }
    VnCommand command;
    command.filters().push(new VnFilter(VnString("name"), name));
    VnJobIdList reached;
    ASSERT_TRUE(vnblock(command, reached));
    // Without this check an empty answer would skip the loop below and the test would pass without
    // looking at a job.
    ASSERT_GE(reached.length(), 1);
    auto lock = sim().lock();
    for (int i = 0; i < reached.length(); ++i) {
        EXPECT_EQ(job(reached.get(i)->id())->name(), name);
        EXPECT_TRUE(job(reached.get(i)->id())->status().blocked());
    }
}

TEST_F(VnApiCommandsTest, WorkCommandsReachWorkItems) {
    // The rows run in order on one work item, so each starts from the status the row before it
    // left: unblocking follows blocking, and requeueing returns the item to pending before it is
    // completed. A status of 0 is not checked.
    const struct {
        bool (*fn)(VnCommand&, VnWorkIdList&);
        int code;
        int status;
    } cases[] = {
        {vnblockwork, 608, VnStatus::kBlocked},
        {vnunblockwork, 610, VnStatus::kPending},
        {vnkillwork, 605, 0},
        {vnretrywork, 604, 0},
        {vnrequeuework, 613, VnStatus::kPending},
        {vncompletework, 614, VnStatus::kComplete},
        {vnretirework, 615, VnStatus::kComplete},
    };
    const int id = ownJob(4);
    VnString item;
    {
        auto lock = sim().lock();
        // Whatever the seeded farm made of it, the item starts out waiting.
        farmAgenda(id).get(0)->status(VnStatus(VnStatus::kPending));
        item = farmAgenda(id).get(0)->name();
    }
    for (const auto& c : cases) {
        VnCommand command;
        command.workids().push(new VnWorkId(id, item));
        VnWorkIdList reached;
        ASSERT_TRUE(c.fn(command, reached)) << c.code;
        ASSERT_EQ(reached.length(), 1) << c.code;
        EXPECT_EQ(reached.get(0)->id(), id);
        // A work item is identified by job id and name together, so both have to come back.
        EXPECT_EQ(reached.get(0)->name(), item);
        EXPECT_EQ(command.action(), c.code);
        auto lock = sim().lock();
        EXPECT_EQ(book().received(c.code), 1);
        if (c.status != 0) {
            EXPECT_EQ(farmAgenda(id).get(0)->status().integervalue(), c.status) << c.code;
        }
    }
}

TEST_F(VnApiCommandsTest, RemoveCallbackHandsBackCallbackIds) {
    const int id = ownJob(5);
    VnCommand command;
    // Job id and callback number together name one callback, here number 0 of the job.
    command.callbackids().push(new VnCallbackId(id, 0));
    VnCallbackIdList removed;
    ASSERT_TRUE(vnremovecallback(command, removed));
    ASSERT_EQ(removed.length(), 1);
    EXPECT_EQ(removed.get(0)->id(), id);
    EXPECT_EQ(removed.get(0)->callid(), 0);
    auto lock = sim().lock();
    // Nothing may be left afterwards, so the test relies on the job having had just this one
    // callback.
    EXPECT_EQ(job(id)->callbacks().length(), 0);
}

TEST_F(VnApiCommandsTest, TopAndBottomSendBumpCommands) {
    const int id = ownJob(6);
    VnCommand command(999);  // the action travels unchanged
    command.jobids().push(new VnJobId(id));
    VnJobIdList reached;
    ASSERT_TRUE(vntop(command, reached));
    EXPECT_EQ(idsOf(reached), std::vector<int>{id});
    // Declared outside the locked block because the comparison after vnbottom needs it too.
    int highest = 0;
    {
        auto lock = sim().lock();
        const VnBumpCommand* sent = book().last<VnBumpCommand>(223);
        ASSERT_NE(sent, nullptr);
        // Direction 1 is what vntop sends and 2 what vnbottom sends; both travel as a
        // VnBumpCommand under tag 223.
        EXPECT_EQ(sent->direction(), 1);
        EXPECT_EQ(sent->diff(), 0);
        EXPECT_EQ(sent->action(), 999);
        // The search includes the bumped job itself, so equality below means that no job ranks
        // higher; a tie would pass.
        for (int i = 0; i < sim().state().jobs().length(); ++i) {
            highest = std::max(highest, sim().state().jobs().get(i)->priority());
        }
        EXPECT_EQ(job(id)->priority(), highest);
    }
    ASSERT_TRUE(vnbottom(command, reached));
    auto lock = sim().lock();
    EXPECT_EQ(book().last<VnBumpCommand>(223)->direction(), 2);
    // Compared with the highest priority measured after vntop, so the job must really have moved
    // down from the top.
    EXPECT_LT(job(id)->priority(), highest);
    EXPECT_EQ(command.action(), 999);
}

TEST_F(VnApiCommandsTest, BumpActionsTravelAsBumpCommandsUnderTag223) {
    const int id = ownJob(7);
    // Actions 290 and 291 are turned into bump commands with directions 1 and 2, while a command
    // that already has action 223 is sent as a plain VnCommand. The direction of -1 marks the row
    // that is expected to fail.
    const struct {
        int action;
        int type;
        int direction;
    } cases[] = {{290, VnBumpCommand::kType, 1},
                 {291, VnBumpCommand::kType, 2},
                 {223, VnCommand::kType, -1}};
    for (const auto& c : cases) {
        VnCommand command(c.action);
        command.jobids().push(new VnJobId(id));
        VnResult result;
        const bool ok = vncommand(command, result);
        auto lock = sim().lock();
        // Fetched as the general VnPack because the last row does not send a VnBumpCommand; type()
        // tells the two apart, and only the bump rows are cast.
        const VnPack* sent = book().last<VnPack>(223);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->type(), c.type) << c.action;
        if (c.direction > 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(static_cast<const VnBumpCommand*>(sent)->direction(), c.direction);
            EXPECT_EQ(idsOf(result.jobids()), std::vector<int>{id});
        } else {
            // A plain command under the bump tag is not a bump: the supervisor
            // answers with an error, which fails the call.
            EXPECT_FALSE(ok);
            EXPECT_EQ(vnerror().integervalue(), 3055);
        }
    }
}

TEST_F(VnApiCommandsTest, ModifyChangesTheNamedFieldsOnly) {
    const int id = ownJob(8);
    VnString oldName;
    {
        auto lock = sim().lock();
        oldName = job(id)->name();
    }
    VnModifyCommand command;
    command.jobids().push(new VnJobId(id));
    VnJob values;
    // Three values are filled in but only "priority" is listed in the fields, so the name must
    // stay as it was on the farm.
    values.priority(321);
    values.name(VnString("not_applied"));
    values.password(VnString("hunter2-secret"));
    command.job(values);
    command.fields().push(new VnField(VnString("priority")));
    VnJobIdList changed;
    std::string err = stderrOf([&] { EXPECT_TRUE(vnmodify(command, changed)); });
    EXPECT_EQ(idsOf(changed), std::vector<int>{id});
    // Unlike the job calls in the table above, vnmodify leaves the action at 0, although the
    // request travels under code 211.
    EXPECT_EQ(command.action(), 0);
    {
        auto lock = sim().lock();
        EXPECT_EQ(job(id)->priority(), 321);
        EXPECT_EQ(job(id)->name(), oldName);
        EXPECT_EQ(book().received(211), 1);
    }
    // The job password never shows in diagnostics.
    EXPECT_EQ(err.find("hunter2"), std::string::npos);
    EXPECT_EQ(debugText().find("hunter2"), std::string::npos);
}

TEST_F(VnApiCommandsTest, UnknownActionsFailBeforeAnythingIsSent) {
    // Taken before the loop so that an unchanged total proves the codes were turned down locally.
    const int before = sim().servedTotal();
    // Some of these, such as 212 and 603, lie inside the job and work ranges that CodeClasses
    // checks, so a code in range is not thereby a known command.
    for (int action : {200, 212, 222, 228, 230, 292, 603, 616, 801}) {
        VnCommand command(action);
        VnResult result;
        EXPECT_FALSE(vncommand(command, result)) << action;
        // Matching through the line end keeps a longer number that starts with the same digits
        // from counting.
        EXPECT_NE(debugText().find("ERROR: unknown command: " + std::to_string(action) + "\n"),
                  std::string::npos)
            << action;
    }
    EXPECT_EQ(sim().servedTotal(), before);
}

TEST_F(VnApiCommandsTest, WholeResultReplacesTheCallersResultWhileJobFormsAppend) {
    const int id = ownJob(9);
    VnCommand command(225);
    command.jobids().push(new VnJobId(id));
    VnResult result;
    // The stale job and fault must both vanish, which shows that the result is replaced as a whole
    // and not merged.
    result.jobids().push(new VnJobId(1));
    result.faults().push(new VnFault());
    ASSERT_TRUE(vncommand(command, result));
    EXPECT_EQ(idsOf(result.jobids()), std::vector<int>{id});
    EXPECT_EQ(result.faults().length(), 0);

    VnJobIdList list;
    // The list form keeps this entry and adds to it, so the outcome is 1 followed by the new id.
    list.push(new VnJobId(1));
    ASSERT_TRUE(vncommand(225, command, list));
    EXPECT_EQ(idsOf(list), (std::vector<int>{1, id}));
}

TEST_F(VnApiCommandsTest, JobsOfOthersComeBackAsFaultsForNonAdministrators) {
    const int mine = ownJob(0);
    const int theirs = foreignJob(1);
    int theirStatus;
    {
        auto lock = sim().lock();
        theirStatus = job(theirs)->status().integervalue();
    }
    VnCommand command(207);
    command.jobids().push(new VnJobId(mine));
    command.jobids().push(new VnJobId(theirs));
    // An id expected to match no job, which gives a fault of a different kind from the one for a
    // job owned by someone else.
    command.jobids().push(new VnJobId(999999));
    VnResult result;
    // The call succeeds although two of the three targets fail; the caller learns about those from
    // the faults, which follow the order of the targets.
    ASSERT_TRUE(vncommand(command, result));
    EXPECT_EQ(idsOf(result.jobids()), std::vector<int>{mine});
    ASSERT_EQ(result.faults().length(), 2);
    EXPECT_EQ(result.faults().get(0)->jobids().get(0)->id(), theirs);
    EXPECT_EQ(result.faults().get(0)->error().integervalue(), 2054);
    EXPECT_EQ(result.faults().get(1)->error().integervalue(), 3063);
    {
        auto lock = sim().lock();
        EXPECT_EQ(job(theirs)->status().integervalue(), theirStatus);
        // One request carried all three targets.
        EXPECT_EQ(book().received(207), 1);
    }
    // An administrator may act on every job.
    beAdmin();
    VnJobIdList reached;
    // The command is reused, so the old targets have to go or they would be sent again along with
    // the new one.
    command.jobids().clear();
    command.jobids().push(new VnJobId(theirs));
    ASSERT_TRUE(vnkill(command, reached));
    EXPECT_EQ(idsOf(reached), std::vector<int>{theirs});
}

TEST_F(VnApiCommandsTest, FailuresAreReportedAsFailures) {
    const int id = ownJob(0);
    // An error sent by the supervisor sets vnerror() and prints nothing. A reply the client cannot
    // use prints a line instead and leaves vnerror() as it was.
    const struct {
        const char* what;
        FarmSimHandlerFn handler;
        const char* stderrText;
        int error;  // vnerror() afterwards; -1: unchanged
    } cases[] = {
        {"error reply", replyOldErrorText, "", 100000},
        {"refused", replyRefused, "", 2054},
        {"wrong reply kind", replyJobIds, "ERROR: report object returned invalid. - 18\n", -1},
        {"no content", replyBlank, "ERROR: data returned blank\n", -1},
        {"error of the whole action", replyActionError, "", 3063},
    };
    for (const auto& c : cases) {
        sim().handle(225, c.handler);
        // The error outlives a call, so without this reset a row that expects -1 would still see
        // the 2054 of an earlier row.
        vnerror().copy(VnError());
        VnCommand command;
        command.jobids().push(new VnJobId(id));
        VnJobIdList list;
        // Starts out true so that the check fails unless the call really returned false.
        bool ok = true;
        const std::string err = stderrOf([&] { ok = vnshove(command, list); });
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(err, c.stderrText) << c.what;
        EXPECT_EQ(vnerror().integervalue(), c.error) << c.what;
        if (c.handler == replyActionError) {
            // What the action reached is still handed back.
            EXPECT_EQ(idsOf(list), std::vector<int>{77});
        } else {
            EXPECT_EQ(list.length(), 0) << c.what;
        }
    }
    // The last row's error is still in place. Its handler set only the number 3063, yet the
    // message text is available as well.
    EXPECT_EQ(vnerror().value().str(), "couldn't find jobs(s).");
}

TEST_F(VnApiCommandsTest, OldErrorTextBecomesTheMessage) {
    sim().handle(207, replyOldErrorText);
    VnCommand command;
    // No targets are needed, since the canned handler answers without looking at the command.
    VnJobIdList list;
    EXPECT_FALSE(vnkill(command, list));
    EXPECT_EQ(vnerror().integervalue(), 100000);
    EXPECT_EQ(vnerror().value().str(), "job 12 is locked by the wrangler");
}

TEST_F(VnApiCommandsTest, SupervisorGoneFailsQuietlyAndKeepsTheLists) {
    const int id = ownJob(0);
    sim().stop();
    VnCommand command;
    command.jobids().push(new VnJobId(id));
    VnJobIdList list;
    list.push(new VnJobId(3));
    bool ok = true;
    const std::string err = stderrOf([&] { ok = vnshove(command, list); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, "");
    // A failed conversation neither clears the caller's list nor adds to it.
    EXPECT_EQ(idsOf(list), std::vector<int>{3});
    // Still the value of an error that was never set: losing the supervisor is reported by the
    // return value alone.
    EXPECT_EQ(vnerror().integervalue(), -1);
}

TEST_F(VnApiCommandsTest, OldPeersAnswerWithBareIdLists) {
    // Makes the simulator answer as an older peer for the rest of this test, so ids come back as a
    // plain list, not inside a VnResult.
    sim().protocolVersion(529);
    const int id = ownJob(0);
    VnCommand command;
    command.jobids().push(new VnJobId(id));
    VnJobIdList reached;
    ASSERT_TRUE(vnshove(command, reached));
    EXPECT_EQ(idsOf(reached), std::vector<int>{id});

    VnString item;
    {
        auto lock = sim().lock();
        // Copied under the lock, which is released before the work command goes out.
        item = farmAgenda(id).get(1)->name();
    }
    VnCommand work;
    work.workids().push(new VnWorkId(id, item));
    VnWorkIdList works;
    ASSERT_TRUE(vnblockwork(work, works));
    ASSERT_EQ(works.length(), 1);
    EXPECT_EQ(works.get(0)->name(), item);

    // Three ids of an old peer land in the caller's result.
    sim().handle(207, replyJobIds);
    VnResult result;
    VnCommand kill(207);
    ASSERT_TRUE(vncommand(kill, result));
    EXPECT_EQ(idsOf(result.jobids()), (std::vector<int>{1, 2, 3}));

    // Any other content of an old peer: success with nothing handed back.
    sim().handle(208, replyStrings);
    VnResult empty;
    VnCommand interrupt(208);
    EXPECT_TRUE(vncommand(interrupt, empty));
    // Neither length can be negative, so a sum of 0 shows that both lists are empty.
    EXPECT_EQ(empty.jobids().length() + empty.workids().length(), 0);

    // An old peer's error reply is a failure, its text kept.
    sim().handle(209, replyOldErrorText);
    VnCommand preempt(209);
    VnResult none;
    EXPECT_FALSE(vncommand(preempt, none));
    EXPECT_EQ(vnerror().integervalue(), 100000);
}

TEST(VnApiCommandIds, JobIdTexts) {
    // Ranges expand with the job number varying slowest, so "100-102.0-1" gives 100.0, 100.1,
    // 101.0 and so on up to 102.1. A text with a work name or callback part yields no job ids.
    const struct {
        const char* text;
        std::vector<std::string> ids;
    } cases[] = {
        {"100-102.0-1", {"100.0", "100.1", "101.0", "101.1", "102.0", "102.1"}},
        {"100-102", {"100", "101", "102"}},
        {"7", {"7"}},
        {"", {}},
        {"12:frame.3", {}},
        {"12^1.3", {}},
        {"12:x", {}},
    };
    for (const auto& c : cases) {
        VnJobIdList list;
        // The return value is 0 even for texts that yield nothing, so only the list shows whether
        // a text was accepted.
        EXPECT_EQ(_vn_interprit_jobids(VnString(c.text), list), 0);
        EXPECT_EQ(textsOf(list), c.ids) << c.text;
    }
}

TEST(VnApiCommandIds, WorkAndCallbackIdTexts) {
    VnWorkIdList works;
    // The name applies to each job in the range, giving frame_0001 of job 5 and frame_0001 of job
    // 6.
    EXPECT_EQ(_vn_interprit_workids(VnString("5-6:frame_0001"), works), 0);
    ASSERT_EQ(works.length(), 2);
    EXPECT_EQ(works.get(1)->id(), 6);
    EXPECT_EQ(works.get(1)->name().str(), "frame_0001");
    VnWorkIdList whole;
    _vn_interprit_workids(VnString("8"), whole);
    ASSERT_EQ(whole.length(), 1);
    // A job number without a name is accepted as a work id whose name is empty.
    EXPECT_EQ(whole.get(0)->name().length(), 0);
    VnWorkIdList none;
    // Instance and callback parts have no place in a work id, so both texts add nothing.
    _vn_interprit_workids(VnString("8.1:x"), none);
    _vn_interprit_workids(VnString("8^1:x"), none);
    EXPECT_EQ(none.length(), 0);

    VnCallbackIdList calls;
    // Here the range is on the callback number: callbacks 0 and 1 of job 3.
    EXPECT_EQ(_vn_interprit_callbackids(VnString("3^0-1"), calls), 0);
    ASSERT_EQ(calls.length(), 2);
    EXPECT_EQ(calls.get(1)->callid(), 1);
    VnCallbackIdList wholeJob;
    _vn_interprit_callbackids(VnString("3-4"), wholeJob);
    ASSERT_EQ(wholeJob.length(), 2);
    // A callback number of -1 means that the text named the job without a callback.
    EXPECT_EQ(wholeJob.get(0)->callid(), -1);
    VnCallbackIdList refused;
    _vn_interprit_callbackids(VnString("3:a^1"), refused);
    _vn_interprit_callbackids(VnString("3.1^1"), refused);
    EXPECT_EQ(refused.length(), 0);
}

TEST(VnApiCommandIds, CodeClasses) {
    // Both edges are tested: job commands run from 200 to 299 and work commands from 600 to 699,
    // ends included.
    EXPECT_TRUE(_vn_is_job_command(200));
    EXPECT_TRUE(_vn_is_job_command(299));
    EXPECT_FALSE(_vn_is_job_command(300));
    EXPECT_TRUE(_vn_is_work_command(600));
    EXPECT_TRUE(_vn_is_work_command(699));
    EXPECT_FALSE(_vn_is_work_command(599));
}

}  // namespace
