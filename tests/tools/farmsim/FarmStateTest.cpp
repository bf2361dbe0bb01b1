// The farm made from a seed, and how it moves on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FarmSimFixture.h"
#include "TempFolder.h"
#include "core/VnRsaPublicKey.h"
#include "farmsim/FarmSimKeys.h"
#include "model/VnLog.h"
#include "model/VnLogList.h"
#include "model/VnSubjob.h"
#include "model/VnWork.h"

namespace {

std::string packed(VnPack& p) {
    p.pack();
    return std::string(p.packContents(), static_cast<std::size_t>(p.packSize()));
}

FarmStateOptions small() {
    FarmStateOptions o = farmSimTestOptions().state;
    o.jobs = 6;
    o.instances = 2;
    o.workItems = 4;
    o.workers = 3;
    o.workSeconds = 10;
    return o;
}

int workWithStatus(FarmState& s, int code) {
    int n = 0;
    for (int j = 0; j < s.jobs().length(); ++j) {
        const VnWorkList& work = s.agenda(*s.jobs().get(j));
        for (int i = 0; i < work.length(); ++i) {
            n += work.get(i)->status().integervalue() == code ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

TEST(FarmStateTest, TheSeedMakesTheFarm) {
    FarmState a(small());
    FarmState b(small());
    FarmStateOptions other = small();
    other.seed = 2;
    FarmState c(other);
    EXPECT_EQ(packed(a.jobs()), packed(b.jobs()));
    EXPECT_EQ(packed(a.hosts()), packed(b.hosts()));
    EXPECT_NE(packed(a.jobs()), packed(c.jobs()));

    ASSERT_EQ(a.jobs().length(), 6);
    ASSERT_EQ(a.hosts().length(), 3);
    for (int j = 0; j < a.jobs().length(); ++j) {
        VnJob* job = a.jobs().get(j);
        EXPECT_EQ(job->id(), 1000 + j);
        EXPECT_EQ(job->subjobs().length(), 2);
        EXPECT_EQ(a.agenda(*job).length(), 4);
        EXPECT_GT(job->name().length(), 0);
        EXPECT_GT(job->user().length(), 0);
        EXPECT_GE(job->priority(), 0);
        EXPECT_EQ(job->callbacks().length(), 1);
        EXPECT_EQ(a.findJob(job->id()), job);
    }
    EXPECT_EQ(a.findJob(5), nullptr);
    VnJob* first = a.jobs().get(0);
    EXPECT_EQ(a.findSubjob(first->id(), 1), first->subjobs().get(1));
    EXPECT_EQ(a.findSubjob(first->id(), 2), nullptr);
    EXPECT_EQ(a.findWork(first->id(), VnString("4")), a.agenda(*first).get(3));
    EXPECT_EQ(a.findWork(first->id(), VnString("5")), nullptr);
    EXPECT_EQ(a.findWork(5, VnString("1")), nullptr);
    EXPECT_TRUE(a.isAdministrator(a.users().front()));
    EXPECT_TRUE(a.isAdministrator(VnString("root")));
    EXPECT_FALSE(a.isAdministrator(first->user()));
    VnHost* h = a.hosts().get(0);
    EXPECT_THAT(h->resources().value(),
                ::testing::ContainsRegex("host\\.processors=[0-9]+/[0-9]+"));
    EXPECT_THAT(h->resources().value(), ::testing::HasSubstr("host.memory="));
    EXPECT_EQ(a.findHost(h->name()), h);
    EXPECT_GT(a.history().length(), 0);
}

// A generated job's work items are made when something first asks for them:
// until then the farm keeps how they were made. The farm moves on as if they
// had been made with the job: two farms of one seed, one with every job's
// items made at once, agree on every job as they run, and in the end on
// every record.
TEST(FarmStateTest, WorkItemsMadeWhenFirstAskedForAreThoseMadeWithTheJob) {
    FarmStateOptions o = small();
    o.jobs = 60;  // more than the three workers start at once
    o.startTime = 90000000;
    FarmState eager(o);
    FarmState lazy(o);
    auto makeAll = [](FarmState& s) {
        for (int j = 0; j < s.jobs().length(); ++j) {
            s.agenda(*s.jobs().get(j));
        }
    };
    // Jobs waiting for a worker and jobs of the farm's past, done, failed,
    // killed or blocked, have none made yet.
    EXPECT_GT(lazy.foldedAgendas(), 30u);
    makeAll(eager);
    ASSERT_EQ(eager.foldedAgendas(), 0u);
    int ran = 0;
    for (int t = 0; t < 80; ++t) {
        eager.tick(5);
        lazy.tick(5);
        ASSERT_EQ(lazy.jobs().length(), eager.jobs().length());
        for (int j = 0; j < eager.jobs().length(); ++j) {
            const VnJob* e = eager.jobs().get(j);
            const VnJob* l = lazy.jobs().get(j);
            SCOPED_TRACE(testing::Message() << "tick " << t << ", job " << e->id());
            ASSERT_EQ(l->status().integervalue(), e->status().integervalue());
            ASSERT_EQ(l->todo(), e->todo());
            ASSERT_EQ(lazy.workCount(*l), eager.workCount(*e));
            ASSERT_EQ(lazy.hasPendingWork(*l), eager.hasPendingWork(*e));
            for (int code : {VnStatus::kPending, VnStatus::kRunning, VnStatus::kComplete,
                             VnStatus::kFailed, VnStatus::kKilled}) {
                ASSERT_EQ(l->todotally().get(code), e->todotally().get(code)) << code;
            }
            ran += e->status().running() ? 1 : 0;
        }
    }
    EXPECT_GT(ran, 0);
    // Some are still waiting, the others were made as their work started.
    EXPECT_GT(lazy.foldedAgendas(), 0u);
    EXPECT_LT(lazy.foldedAgendas(), 60u);
    makeAll(lazy);
    EXPECT_EQ(packed(lazy.jobs()), packed(eager.jobs()));
    EXPECT_EQ(packed(lazy.hosts()), packed(eager.hosts()));
    // A job that goes takes its folded work items with it.
    FarmState gone(o);
    const std::size_t before = gone.foldedAgendas();
    VnJob* waiting = nullptr;
    for (int j = 0; j < gone.jobs().length() && !waiting; ++j) {
        VnJob* job = gone.jobs().get(j);
        waiting = job->status().blocked() ? job : nullptr;
    }
    ASSERT_NE(waiting, nullptr);
    ASSERT_TRUE(gone.removeJob(waiting->id()));
    EXPECT_EQ(gone.foldedAgendas(), before - 1);
}

TEST(FarmStateTest, TickRunsTheWorkToTheEnd) {
    FarmState s(small());
    const int items = 6 * 4;
    const int before = workWithStatus(s, VnStatus::kComplete);
    EXPECT_LT(before, items);
    // Bounded: every item takes at most 1.5 * workSeconds.
    for (int i = 0; i < 200; ++i) {
        s.tick(5);
    }
    int finished = workWithStatus(s, VnStatus::kComplete) + workWithStatus(s, VnStatus::kFailed) +
                   workWithStatus(s, VnStatus::kKilled);
    const int blocked = [&] {
        int n = 0;
        for (int j = 0; j < s.jobs().length(); ++j) {
            VnJob* job = s.jobs().get(j);
            n += job->status().blocked() ? s.agenda(*job).length() : 0;
        }
        return n;
    }();
    EXPECT_EQ(finished + blocked, items);
    EXPECT_EQ(s.clock(), small().startTime + 1000);
    // Every worker is free again.
    for (int i = 0; i < s.hosts().length(); ++i) {
        EXPECT_EQ(s.hosts().get(i)->subjobs().length(), 0);
        EXPECT_THAT(s.hosts().get(i)->resources().value(),
                    ::testing::HasSubstr("host.processors=0/"));
    }
}

TEST(FarmStateTest, RateScalesProgress) {
    FarmStateOptions slow = small();
    slow.rate = 0;
    FarmState s(slow);
    const int complete = workWithStatus(s, VnStatus::kComplete);
    s.tick(1000);
    EXPECT_EQ(workWithStatus(s, VnStatus::kComplete), complete);
    EXPECT_EQ(s.clock(), slow.startTime + 1000);
}

TEST(FarmStateTest, LogsCarryTheWorkLinesAndLandInTheLogFolder) {
    const vntest::TempFolder dir("farmstate");
    ASSERT_FALSE(dir.path().empty());
    FarmStateOptions o = small();
    o.logFolder = VnString(dir.path());
    FarmState s(o);
    for (int i = 0; i < 40; ++i) {
        s.tick(5);
    }
    // A job that ran: its first instance's output.
    VnJob* ran = nullptr;
    for (int j = 0; j < s.jobs().length() && !ran; ++j) {
        VnJob* job = s.jobs().get(j);
        if (s.log(job->id(), 0, FarmState::kStdout).find("got work:") != std::string::npos) {
            ran = job;
        }
    }
    ASSERT_NE(ran, nullptr);
    const std::string out = s.log(ran->id(), 0, FarmState::kStdout);
    EXPECT_THAT(out,
                ::testing::HasSubstr("requesting work for: " + std::to_string(ran->id()) + ".0"));
    EXPECT_THAT(out, ::testing::HasSubstr("got work: " + std::to_string(ran->id()) + ":"));

    // The files follow the farm's naming, so the library's own loaders read them.
    VnLogList list;
    list.load(o.logFolder, ran->id(), 1);
    ASSERT_GE(list.length(), 1);
    bool found = false;
    for (int i = 0; i < list.length(); ++i) {
        VnLog* l = list.get(i);
        if (l->subid() == 0) {
            EXPECT_EQ(l->data().str(), out);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // The work-item map and the cut by work item agree with the state.
    const VnString first = s.agenda(*ran).get(0)->name();
    const int sub = s.instanceOfWork(ran->id(), first);
    ASSERT_GE(sub, 0);
    EXPECT_EQ(VnLog::readmap(o.logFolder, ran->id(), first), sub);
    VnLog cut(o.logFolder, ran->id(), first, 1, 0, -1);
    EXPECT_THAT(
        cut.data().value(),
        ::testing::StartsWith(std::string(VnTime(o.startTime).ascii().value()).substr(0, 3)));
    EXPECT_THAT(cut.data().value(), ::testing::HasSubstr("got work: " + std::to_string(ran->id()) +
                                                         ":" + first.value() + " - "));
}

TEST(FarmStateTest, AddedJobsGetIdsInstancesAndWork) {
    FarmState s(small());
    VnJob* job = new VnJob();
    job->name(VnString("submitted"));
    job->cpus(3);
    const int id = s.addJob(job);
    EXPECT_EQ(id, 1006);
    EXPECT_EQ(job->subjobs().length(), 3);
    EXPECT_EQ(job->agenda().length(), 4);
    EXPECT_TRUE(job->status().pending());
    EXPECT_STREQ(job->name().value(), "submitted");
    EXPECT_TRUE(s.removeJob(id));
    EXPECT_FALSE(s.removeJob(id));
    EXPECT_EQ(s.findJob(id), nullptr);
    // Removing from the middle moves the jobs behind it; look-ups still hit.
    ASSERT_TRUE(s.removeJob(1002));
    for (int other : {1000, 1001, 1003, 1004, 1005}) {
        ASSERT_NE(s.findJob(other), nullptr) << other;
        EXPECT_EQ(s.findJob(other)->id(), other);
    }
    EXPECT_EQ(s.findJob(1002), nullptr);
}

// Work items submitted without a status (vn.genframes, the submission
// forms) wait and then run: the job is done in the end.
TEST(FarmStateTest, ASubmittedJobRuns) {
    FarmState s(small());
    VnJob* job = new VnJob();
    job->name(VnString("from a form"));
    for (const char* frame : {"1", "2", "3"}) {
        VnWork* w = new VnWork();
        w->name(VnString(frame));
        job->agenda().push(w);
    }
    const int id = s.addJob(job);
    ASSERT_TRUE(job->agenda().get(0)->status().pending());
    // Numbered by their place, as the farm numbers them, and named by job.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(job->agenda().get(i)->id(), i);
        EXPECT_EQ(job->agenda().get(i)->pid(), id);
    }
    for (int i = 0; i < 400 && !s.findJob(id)->status().complete(); ++i) {
        s.tick(5);
    }
    EXPECT_TRUE(s.findJob(id)->status().complete());
    EXPECT_EQ(s.findJob(id)->agenda().get(2)->percent(), 100);
}

TEST(FarmSimKeyTest, DefaultPasswordKeyDecryptsInTheFarm) {
    const VnRsaPrivateKey& key = FarmSim::passwordKey();
    EXPECT_STREQ(key.modulus().stringvalue().value(), VnRsaPublicKey::kBuiltinModulus);
    EXPECT_STREQ(key.exponent().stringvalue().value(), VnRsaPublicKey::kBuiltinExponent);
    VnRsaPublicKey::resetPasswordKey();
    const char* passwords[] = {"hunter2", "a", "exactly16bytes!!",
                               "a longer pass phrase, 37 bytes long"};
    for (const char* p : passwords) {
        const VnString cipher = VnRsaPublicKey::passwordKey().encrypt(VnString(p));
        ASSERT_GT(cipher.length(), 0);
        EXPECT_STREQ(key.decrypt(cipher).value(), p);
    }
}

TEST(FarmStateTest, OneJobInFourWritesItsFramesAndNamesThemInTheResults) {
    FarmStateOptions o = small();
    o.jobs = 16;  // four jobs that write, one per format
    o.outputFolder = VnString("/frames");
    std::set<std::string> written;
    o.frameWriter = [&written](const std::string& path, int, int) {
        written.insert(path);
        return true;
    };
    FarmState s(o);
    for (int i = 0; i < 200; ++i) {
        s.tick(5);
    }
    std::set<std::string> formats;
    int named = 0;
    for (int j = 0; j < s.jobs().length(); ++j) {
        VnJob* job = s.jobs().get(j);
        SCOPED_TRACE(job->id());
        const VnWorkList& work = s.agenda(*job);
        for (int i = 0; i < work.length(); ++i) {
            const VnWork* w = work.get(i);
            if (job->id() % 4 != 0 || !w->status().complete()) {
                EXPECT_EQ(w->result().str(), "");
                continue;
            }
            const std::string prefix = "/frames/" + std::to_string(job->id()) + "/" +
                                       job->name().str() + ".000" + std::to_string(i + 1) + ".";
            const std::string result = w->result().str();
            ASSERT_EQ(result.rfind("(outputPaths=" + prefix, 0), 0u) << result;
            ASSERT_EQ(result.back(), ')');
            const std::string path = result.substr(13, result.size() - 14);
            formats.insert(path.substr(path.rfind('.') + 1));
            // The third frame is named but never written.
            EXPECT_EQ(written.count(path), i == 2 ? 0u : 1u) << path;
            ++named;
        }
    }
    EXPECT_GT(named, 4);
    EXPECT_EQ(formats, (std::set<std::string>{"exr", "jpg", "png", "tif"}));
}

TEST(FarmStateTest, GivenNamesAreTakenInTurnByJobsAndWorkersWhoseNamesStayTheirOwn) {
    FarmStateOptions o = small();
    o.jobs = 5;
    o.workers = 5;
    o.outputFolder = VnString("/frames");
    o.names = {"<b>bold</b>", "x<img src=\"/a/fifo\">", "plain"};
    FarmState named(o);
    const std::vector<std::string> jobs = {"<b>bold</b>", "x<img src=\"/a/fifo\">", "plain",
                                           "<b>bold</b>", "x<img src=\"/a/fifo\">"};
    const std::vector<std::string> workers = {"<b>bold</b>", "x<img src=\"/a/fifo\">", "plain",
                                              "<b>bold</b> (2)", "x<img src=\"/a/fifo\"> (2)"};
    ASSERT_EQ(named.jobs().length(), 5);
    ASSERT_EQ(named.hosts().length(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(named.jobs().get(i)->name().str(), jobs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(named.hosts().get(i)->name().str(), workers[static_cast<std::size_t>(i)]);
        EXPECT_EQ(named.findHost(named.hosts().get(i)->name()), named.hosts().get(i));
    }
    // Everything else is the farm the seed makes.
    o.names.clear();
    FarmState generated(o);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(named.jobs().get(i)->user().str(), generated.jobs().get(i)->user().str());
        EXPECT_EQ(named.jobs().get(i)->priority(), generated.jobs().get(i)->priority());
    }
    // A name's slash never leaves the job's frame folder.
    for (int i = 0; i < 50; ++i) {
        named.tick(5);
    }
    for (int j = 0; j < named.jobs().length(); ++j) {
        const VnWorkList& work = named.agenda(*named.jobs().get(j));
        for (int i = 0; i < work.length(); ++i) {
            const std::string result = work.get(i)->result().str();
            const std::string folder = "/frames/" + std::to_string(named.jobs().get(j)->id()) + "/";
            if (!result.empty()) {
                EXPECT_EQ(result.find('/', 13 + folder.size()), std::string::npos) << result;
            }
        }
    }
}

namespace {

// A farm that runs for long keeps its history and its instance logs within
// their bounds, each log's and all logs' together, the newest kept: the
// oldest entries, lines and logs go.
TEST(FarmStateTest, ALongRunKeepsItsHistoryAndLogsWithinTheirBounds) {
    FarmStateOptions o = small();
    o.jobs = 60;
    o.workItems = 40;
    o.workers = 12;
    o.historyLimit = 200;
    o.logLimitBytes = 2048;
    o.logTotalBytes = 64 * 1024;
    FarmState s(o);
    std::size_t longestLog = 0;
    std::size_t mostLogBytes = 0;
    int mostHistory = 0;
    int completeBefore = -1;
    for (int i = 0; i < 3000 && completeBefore != workWithStatus(s, VnStatus::kComplete); ++i) {
        completeBefore = workWithStatus(s, VnStatus::kComplete);
        for (int step = 0; step < 10; ++step) {
            s.tick(5);
            mostHistory = std::max(mostHistory, s.history().length());
        }
        std::size_t logBytes = 0;
        for (int j = 0; j < s.jobs().length(); ++j) {
            const VnJob* job = s.jobs().get(j);
            for (int k = 0; k < job->subjobs().length(); ++k) {
                for (int type : {FarmState::kStdout, FarmState::kStderr}) {
                    const std::size_t size =
                        s.log(job->id(), job->subjobs().get(k)->id(), type).size();
                    longestLog = std::max(longestLog, size);
                    logBytes += size;
                }
            }
        }
        mostLogBytes = std::max(mostLogBytes, logBytes);
    }
    // Enough work was done to run past both bounds many times over.
    EXPECT_GT(workWithStatus(s, VnStatus::kComplete), 1000);
    EXPECT_LE(mostHistory, 250);
    EXPECT_GE(s.history().length(), 200);
    EXPECT_LE(longestLog, 2u * 2048 + 200);
    EXPECT_LE(mostLogBytes, 64u * 1024 + 2 * 2048 + 200);
    EXPECT_GT(mostLogBytes, 32u * 1024);
    // The oldest went: the farm's start is no longer in it.
    EXPECT_GT(s.history().get(0)->stamp().value(), o.startTime);
}

}  // namespace
